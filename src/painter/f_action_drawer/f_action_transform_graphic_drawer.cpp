#include "painter/f_action_drawer/f_action_transform_graphic_drawer.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "action/f_action_transform_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "message/trn_drawer_message_type.h"
#include "model/math_utils.h"
#include "page/f_page.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_painter_host.h"

namespace {

using T = TRNDrawerMessageType;

void clearAll(QPainter& canvas, const FSimpleDrawLayer& layer) {
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_Clear);
  canvas.fillRect(QRectF(0, 0, layer.width(), layer.height()), Qt::transparent);
  canvas.restore();
}

// The recording's pixels become those of the picture, as a cleared canvas with it drawn on top:
// copied where the picture covers the layer, cleared where it does not.
void coverWith(QPainter& canvas, const FSimpleDrawLayer& layer, const FSimpleDrawLayer& picture) {
  const auto& image = picture.picture();
  const QPaintDevice* device = canvas.device();
  const bool covers = image && device && image->width() == device->width() &&
                      image->height() == device->height() &&
                      image->devicePixelRatio() == device->devicePixelRatio();
  if (!covers) {
    clearAll(canvas, layer);
    picture.drawPicture(canvas);
    return;
  }
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  picture.drawPicture(canvas);
  canvas.restore();
}

// Where the part that moves begins in the drawing order: the first transformed graphic or the
// frame. Everything before it is unchanged by the transform.
size_t splitIndex(const FActionTransformGraphic& action, const std::vector<FGraphicPtr>& order) {
  std::unordered_set<const FGraphic*> moving;
  for (const auto& g : *action.graphics) moving.insert(g.get());
  if (action.selectedUI) moving.insert(action.selectedUI.get());
  const auto it = std::find_if(order.begin(), order.end(),
                               [&](const FGraphicPtr& g) { return moving.count(g.get()) > 0; });
  return static_cast<size_t>(it - order.begin());
}

// Where a step draws: the moving part, the frame over it and the labels over all.
QRectF drawnByStep(const FActionTransformGraphic& action, const std::vector<FGraphicPtr>& moving,
                   const FGraphicManager& store) {
  QRectF drawn;
  for (const auto& g : moving) drawn = MathUtils::uniteAreas(drawn, FCacheRenderer::drawnBound(*g));
  if (action.selectedUI && !store.mainList.empty() && store.mainList.back() == action.selectedUI)
    drawn = MathUtils::uniteAreas(drawn, FCacheRenderer::drawnBound(*action.selectedUI));
  for (const auto& label : store.nameLabelList)
    drawn = MathUtils::uniteAreas(drawn, FCacheRenderer::drawnBound(*label));
  return drawn;
}

size_t drawingCost(const std::vector<FGraphicPtr>& graphics) {
  size_t cost = 0;
  for (const auto& g : graphics) {
    const auto* trace = dynamic_cast<const FGraphicTrace*>(g.get());
    cost += trace ? trace->points.size() : FCacheRenderer::kCostPerGraphic;
  }
  return cost;
}

}  // namespace

// Start, doing and end draw the step over the part below the selection (or wait for the raise's
// pictures); undo, redo and invalidate record the page again. End and the undo steps release the
// kept layers even without an area.
FActionTransformGraphicDrawer::FActionTransformGraphicDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  setPhases({
      {.code = T::transformgraphic_start,
       .logText = "transform drawer: start",
       .hook = &FAction::updateStart,
       .redraw = FDrawerType::transform},
      {.code = T::transformgraphic_doing,
       .logText = "transform drawer: doing",
       .verbose = true,
       .hook = &FAction::updateDoing,
       .redraw = FDrawerType::transform},
      {.code = T::transformgraphic_end,
       .logText = "transform drawer: end",
       .hook = &FAction::updateEnd,
       .redraw = FDrawerType::transform,
       .needsArea = false},
      {.code = T::transformgraphic_undo,
       .logText = "transform drawer: undo",
       .hook = &FAction::updateUndo,
       .redraw = FDrawerType::undo,
       .needsArea = false},
      {.code = T::transformgraphic_redo,
       .logText = "transform drawer: redo",
       .hook = &FAction::updateRedo,
       .redraw = FDrawerType::redo,
       .needsArea = false},
      {.code = T::transformgraphic_invalidate,
       .logText = "transform drawer: invalidate",
       .hook = &FAction::updateInvalidate,
       .redraw = FDrawerType::invalidate,
       .needsArea = false},
  });
}

FActionPtr FActionTransformGraphicDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  return message.getActionAs<FActionTransformGraphic>();
}

void FActionTransformGraphicDrawer::redrawPhase(const FDrawerPhase& phase, const FActionPtr& base,
                                                const std::optional<QRectF>& area) {
  const auto action = std::static_pointer_cast<FActionTransformGraphic>(base);
  if (phase.code == T::transformgraphic_start || phase.code == T::transformgraphic_doing) {
    drawOrWait(action, false);
    queueRedraw(FDrawerType::transform,
                phase.code == T::transformgraphic_doing ? action->selectedUI : nullptr);
    return;
  }
  if (phase.code == T::transformgraphic_end) {
    if (area || action->startRect) {
      // Queued after the drawing: the window takes what changed when the task is shown.
      const bool waits = drawOrWait(action, true);
      queueRedraw(FDrawerType::transform, action->selectedUI);
      if (waits) return;
    }
    releaseLayers();
    return;
  }
  releaseLayers();
  if (!area) return;
  // Recorded again where the graphics were and where they are now.
  if (whiteboardPainter && action->getPage()) {
    std::vector<FGraphicPtr> moved = *action->graphics;
    if (action->selectedUI) moved.push_back(action->selectedUI);
    whiteboardPainter->rebuildCacheWhereMoved(action->getPage(), moved, *area);
  }
  queueRedraw(*phase.redraw, nullptr);
}

bool FActionTransformGraphicDrawer::waitForRecording(
    const std::shared_ptr<FActionTransformGraphic>& action, bool ended) {
  if (!whiteboardPainter || !whiteboardPainter->cacheRecording()) return false;
  waitingFor_ = action;
  waitingEnded_ = ended;
  waitingSince_ = whiteboardPainter->cacheRecordingsStarted();
  // The drag follows the pointer over the old picture meanwhile.
  whiteboardPainter->showRaisedSelectionMeanwhile(action->getPage());
  if (waiting_) return true;
  waiting_ = true;
  std::weak_ptr<bool> alive = alive_;
  whiteboardPainter->whenCacheRecorded([this, alive] {
    if (alive.lock()) drawAwaitedStep();
  });
  return true;
}

void FActionTransformGraphicDrawer::drawAwaitedStep() {
  waiting_ = false;
  const auto action = waitingFor_.lock();
  const bool ended = waitingEnded_;
  waitingFor_.reset();
  if (!action) return;
  // The page was left meanwhile: its step must not be drawn over the page shown now. Or a whole
  // recording started after the step (a release, a new raise): its picture shows the step.
  if (action->getPage() != whiteboardPainter->currentPage() ||
      whiteboardPainter->cacheRecordingsStarted() > waitingSince_) {
    releaseLayers();
    return;
  }
  drawAndShow(action, ended);
}

void FActionTransformGraphicDrawer::drawAndShow(
    const std::shared_ptr<FActionTransformGraphic>& action, bool ended) {
  if (drawOrWait(action, ended)) return;
  if (ended) releaseLayers();
  if (FPainterHost* host = whiteboardPainter->whiteboardStatus())
    host->setupRectList(FDrawerType::transform, action->selectedUI);
}

bool FActionTransformGraphicDrawer::drawOrWait(
    const std::shared_ptr<FActionTransformGraphic>& action, bool ended) {
  if (waitForRecording(action, ended)) return true;
  // One step at a time on the workers: the latest to come is drawn once it is in, from the
  // graphics as they are then.
  if (stepJob_) {
    nextStep_ = action;
    nextEnded_ = ended;
    return true;
  }
  if (!drawStepToCacheLayer(action)) return waitForRecording(action, ended);
  if (stepJob_) {
    stepJob_->ended = ended;
    return true;
  }
  if (ended) refileMoved(*action);
  return false;
}

void FActionTransformGraphicDrawer::refileMoved(const FActionTransformGraphic& action) {
  // The cache shows the selection where it ended up; later area recordings find it there.
  std::vector<FGraphicPtr> moved = *action.graphics;
  if (action.selectedUI) moved.push_back(action.selectedUI);
  if (whiteboardPainter) whiteboardPainter->refileGraphics(moved);
}

bool FActionTransformGraphicDrawer::askedWorkers(const FActionTransformGraphic& action) const {
  return askedFor_.lock().get() == &action &&
         whiteboardPainter->cacheRecordingsStarted() == askedAt_;
}

bool FActionTransformGraphicDrawer::belowIsCurrent(const FActionTransformGraphic& action,
                                                   const std::vector<FGraphicPtr>& order,
                                                   size_t split) const {
  FSimpleDrawLayer* cache = whiteboardPainter->cacheLayer();
  if (!belowLayer_ || !belowLayer_->picture()) return false;
  if (belowOwner_.lock().get() != &action) return false;
  if (!cache->picture() || cache->picture()->cacheKey() != cacheKey_) return false;
  if (belowLayer_->width() != cache->width() || belowLayer_->height() != cache->height() ||
      belowLayer_->devicePixelRatio() != cache->devicePixelRatio())
    return false;
  const auto end = order.begin() + static_cast<std::ptrdiff_t>(split);
  return std::equal(order.begin(), end, belowGraphics_.begin(), belowGraphics_.end());
}

bool FActionTransformGraphicDrawer::drawStepToCacheLayer(
    const std::shared_ptr<FActionTransformGraphic>& action) {
  FSimpleDrawLayer* cache = whiteboardPainter ? whiteboardPainter->cacheLayer() : nullptr;
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (!cache || !page || !page->graphicManager) {
    drawToCacheLayer(action);
    return true;
  }
  const auto& store = *page->graphicManager;
  const size_t split = splitIndex(*action, store.mainList);
  if (!belowIsCurrent(*action, store.mainList, split)) {
    const std::vector<FGraphicPtr> below(
        store.mainList.begin(), store.mainList.begin() + static_cast<std::ptrdiff_t>(split));
    belowLayer_ = std::make_unique<FSimpleDrawLayer>(cache->width(), cache->height(),
                                                     cache->devicePixelRatio());
    // The picture kept when the selection was raised; else, before this drag drew into the
    // cache, the cache shows the page as it is: only where the selection and the labels lie has
    // to be recorded again.
    FLiftedPicture lifted;
    if (whiteboardPainter->takeKeptBelow(page, split, *belowLayer_, lifted)) {
      ++belowKept_;
      // Drawn with the page: a move by whole pixels places it without drawing them again.
      movingLayer_ = std::make_unique<FSimpleDrawLayer>(cache->width(), cache->height(),
                                                        cache->devicePixelRatio());
      movingLayer_->setPicture(std::move(lifted.picture));
      movingMatrices_ = std::move(lifted.matrices);
    } else if (!cacheDrawn_ && whiteboardPainter->recordCacheBelow(page, split, *belowLayer_)) {
      ++belowFromCache_;
    } else if (!askedWorkers(*action) &&
               whiteboardPainter->recordRaiseOnWorkers(page, !cacheDrawn_)) {
      // Too much for this thread: the step waits for the pictures the workers keep.
      askedFor_ = action;
      askedAt_ = whiteboardPainter->cacheRecordingsStarted();
      belowLayer_.reset();
      return false;
    } else {
      QPainter* canvas = belowLayer_->beginRecord(false);
      if (FSimpleDrawLayer* bg = whiteboardPainter->backgroundLayer()) bg->drawPicture(*canvas);
      for (const auto& g : below) g->draw(*canvas);
      belowLayer_->endRecord();
    }
    belowOwner_ = action;
    belowGraphics_ = below;
    ++belowRecords_;
    // Where the selection was drawn before this drag is not known here: the whole picture.
    stepDrawn_ = QRectF(0, 0, cache->width(), cache->height());
  }
  std::vector<FGraphicPtr> moving(store.mainList.begin() + static_cast<std::ptrdiff_t>(split),
                                  store.mainList.end());
  const bool frameLast = !moving.empty() && moving.back() == action->selectedUI;
  if (frameLast) moving.pop_back();
  // Outside what the last step drew and what the selection draws now, the picture holds the part
  // below already: only there is it put back and the selection drawn, in whole device pixels.
  QRectF changing = stepDrawn_;
  for (const auto& g : moving)
    changing = MathUtils::uniteAreas(changing, FCacheRenderer::drawnBound(*g));
  // Within the picture, in reals: a graphic dragged far off would overflow whole pixels.
  changing = changing.intersected(QRectF(0, 0, cache->width(), cache->height()));
  if (startStepOnWorkers(action, moving, changing)) return true;
  // Painted over the picture it had: a new picture each step would be fresh memory, and the
  // first touch of fresh pages costs the UI thread more than the whole step.
  QPainter* canvas = cache->beginRecord(true);
  canvas->save();
  canvas->setClipRect(FCacheRenderer::inWholePixels(changing, cache->devicePixelRatio()));
  coverWith(*canvas, *cache, *belowLayer_);
  if (!drawShiftedSelection(*canvas, *action, moving)) {
    for (const auto& g : moving) drawMoving(*canvas, g);
  }
  // The frame (cheap) and the labels over it wherever they reach, as over the whole picture.
  canvas->restore();
  if (frameLast) action->selectedUI->draw(*canvas);
  for (const auto& label : store.nameLabelList) label->draw(*canvas);
  cache->endRecord();
  cacheKey_ = cache->picture() ? cache->picture()->cacheKey() : 0;
  cacheDrawn_ = true;
  // The picture changed where the moving part was drawn by the last step and where it is now;
  // the window repaints only what it is told of.
  const QRectF drawn = drawnByStep(*action, moving, store);
  whiteboardPainter->cacheDrawnBy(MathUtils::uniteAreas(stepDrawn_, drawn));
  stepDrawn_ = drawn;
  return true;
}

bool FActionTransformGraphicDrawer::startStepOnWorkers(
    const std::shared_ptr<FActionTransformGraphic>& action, const std::vector<FGraphicPtr>& moving,
    const QRectF& changing) {
  // A move places the selection's own picture; only scales and turns draw it anew each step.
  if (action->transformType != TransformType::scale &&
      action->transformType != TransformType::rotate)
    return false;
  FSimpleDrawLayer* cache = whiteboardPainter->cacheLayer();
  if (!cache->picture() || !belowLayer_->picture() ||
      belowLayer_->picture()->size() != cache->picture()->size() ||
      drawingCost(moving) < stepOnWorkersFrom_)
    return false;
  const FPagePtr page = action->getPage();
  auto step = std::make_unique<StepJob>();
  step->id = nextStepId_++;
  step->action = action;
  step->baseKey = cache->picture()->cacheKey();
  step->wholeRecordings = whiteboardPainter->cacheRecordingsStarted();
  step->drawn = drawnByStep(*action, moving, *page->graphicManager);
  const auto& order = page->graphicManager->mainList;
  step->framed = action->selectedUI && !order.empty() && order.back() == action->selectedUI;
  if (step->framed) {
    QPainter p(&step->frame);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    action->selectedUI->draw(p);
  }
  const double ratio = cache->devicePixelRatio();
  const QRect area = QRectF(changing.x() * ratio, changing.y() * ratio, changing.width() * ratio,
                            changing.height() * ratio)
                         .toAlignedRect();
  // What lies below stands for the background: the areas are cleared, it is drawn into them and
  // the selection over it, as this thread draws a step.
  std::weak_ptr<bool> alive = alive_;
  const auto landed = [this, alive, id = step->id] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, id] {
          if (alive.lock()) stepDrawnOnWorkers(id);
        },
        Qt::QueuedConnection);
  };
  step->job = FTiledRecorder::startAreas(*cache->picture(), ratio, &*belowLayer_->picture(), moving,
                                         moving.size(), {area}, FCacheRenderer::areaPool(), landed);
  stepJob_ = std::move(step);
  return true;
}

void FActionTransformGraphicDrawer::stepDrawnOnWorkers(quint64 id) {
  if (!stepJob_ || stepJob_->id != id) return;
  const std::unique_ptr<StepJob> step = std::move(stepJob_);
  const auto next = nextStep_.lock();
  const bool nextEnded = nextEnded_;
  nextStep_.reset();
  const auto action = step->action.lock();
  FSimpleDrawLayer* cache = whiteboardPainter->cacheLayer();
  // The page was left, or a whole recording started since: its picture shows the step.
  if (!action || !cache || action->getPage() != whiteboardPainter->currentPage() ||
      whiteboardPainter->cacheRecordingsStarted() != step->wholeRecordings) {
    // A step waiting for that recording is drawn once it is in.
    if (!waiting_) releaseLayers();
    return;
  }
  // Something else drew into the cache meanwhile: the latest step is drawn over what it holds.
  if (!cache->picture() || cache->picture()->cacheKey() != step->baseKey) {
    drawAndShow(next ? next : action, next ? nextEnded : step->ended);
    return;
  }
  cache->setPicture(FTiledRecorder::takeImage(*step->job));
  QPainter* canvas = cache->beginRecord(true);
  // A later step moved the frame since: the one of this step, as it was drawn then.
  if (step->framed && next) canvas->drawPicture(0, 0, step->frame);
  if (step->framed && !next) action->selectedUI->draw(*canvas);
  for (const auto& label : action->getPage()->graphicManager->nameLabelList) label->draw(*canvas);
  cache->endRecord();
  cacheKey_ = cache->picture()->cacheKey();
  cacheDrawn_ = true;
  ++workerSteps_;
  whiteboardPainter->cacheDrawnBy(MathUtils::uniteAreas(stepDrawn_, step->drawn));
  stepDrawn_ = step->drawn;
  if (FPainterHost* host = whiteboardPainter->whiteboardStatus())
    host->setupRectList(FDrawerType::transform, action->selectedUI);
  if (step->ended) {
    refileMoved(*action);
    releaseLayers();
  }
  // The drag went on, or another began.
  if (next) drawAndShow(next, nextEnded);
}

void FActionTransformGraphicDrawer::drawMoving(QPainter& canvas, const FGraphicPtr& g) {
  auto* trace = dynamic_cast<FGraphicTrace*>(g.get());
  std::optional<FGraphicTrace::RenderCopy> copy;
  if (trace) copy = trace->renderCopy();
  if (!copy || !copy->points) return g->draw(canvas);
  const PixelScale scale = copy->pen->fixedPixelScale.value_or(PixelScale{0, 0});
  const auto it = keptPaths_.find(g.get());
  const bool holds = it != keptPaths_.end() && it->second.graphic.lock() == g &&
                     it->second.points == copy->points &&
                     it->second.normalPen == trace->hasNormalPen() &&
                     it->second.width == copy->pen->width && it->second.scale.sx == scale.sx &&
                     it->second.scale.sy == scale.sy;
  if (holds) return copy->draw(canvas, it->second.path);
  FGraphicTrace::buildPathOf(*copy->pen, *copy->points);
  if (it == keptPaths_.end() && keptPathPoints_ + copy->points->size() > kMaxKeptPathPoints)
    return copy->draw(canvas, std::move(copy->pen->path));
  if (it == keptPaths_.end()) keptPathPoints_ += copy->points->size();
  KeptPath& kept = keptPaths_[g.get()];
  kept = {g, copy->points, trace->hasNormalPen(), copy->pen->width, scale, copy->pen->path};
  copy->draw(canvas, kept.path);
}

void FActionTransformGraphicDrawer::releaseLayers() {
  if (stepJob_) FTiledRecorder::cancel(*stepJob_->job);
  stepJob_.reset();
  nextStep_.reset();
  keptPaths_.clear();
  keptPathPoints_ = 0;
  waitingFor_.reset();
  cacheDrawn_ = false;
  belowLayer_.reset();
  belowGraphics_.clear();
  movingLayer_.reset();
  movingMatrices_.clear();
}

bool FActionTransformGraphicDrawer::drawShiftedSelection(QPainter& canvas,
                                                         const FActionTransformGraphic& action,
                                                         const std::vector<FGraphicPtr>& moving) {
  // Scales and turns are drawn anew, straight onto the picture; the layer's pixels stay for a
  // later move. A press that has not moved yet (no transform) shows the selection as it is.
  if (action.transformType != TransformType::translate &&
      action.transformType != TransformType::none) {
    movingMatrices_.clear();
    return false;
  }
  // Only the action's own graphics; one without a matrix stands where identity puts it.
  for (const auto& g : moving) {
    if (std::find(action.graphics->begin(), action.graphics->end(), g) == action.graphics->end())
      return false;
  }
  const auto matrixOf = [](const FGraphicPtr& g) {
    return g->transformMatrix.value_or(Matrix4::identity());
  };
  FSimpleDrawLayer* cache = whiteboardPainter->cacheLayer();
  const double ratio = cache->devicePixelRatio();
  std::optional<QPointF> shift;
  bool reusable =
      movingLayer_ && movingLayer_->picture() && movingMatrices_.size() == moving.size();
  for (size_t i = 0; reusable && i < moving.size(); ++i) {
    const auto& [g, m] = movingMatrices_[i];
    const auto s =
        g == moving[i] ? FCacheRenderer::wholeShift(m, matrixOf(moving[i]), ratio) : std::nullopt;
    reusable = s && (!shift || *s == *shift);
    shift = s;
  }
  if (reusable && shift) {
    // Whole-pixel offsets in device pixels keep every sample where drawing anew would put it.
    canvas.drawImage(*shift, *movingLayer_->picture());
    ++shiftedSteps_;
    return true;
  }
  if (!movingLayer_ || movingLayer_->width() != cache->width() ||
      movingLayer_->height() != cache->height() ||
      movingLayer_->devicePixelRatio() != cache->devicePixelRatio()) {
    movingLayer_ = std::make_unique<FSimpleDrawLayer>(cache->width(), cache->height(),
                                                      cache->devicePixelRatio());
  }
  // Drawn anew on the layer's own pixels, cleared, rather than on a new picture.
  QPainter* layer = movingLayer_->beginRecord(true);
  clearAll(*layer, *movingLayer_);
  for (const auto& g : moving) drawMoving(*layer, g);
  movingLayer_->endRecord();
  movingMatrices_.clear();
  for (const auto& g : moving) movingMatrices_.emplace_back(g, matrixOf(g));
  canvas.drawImage(QPointF(0, 0), *movingLayer_->picture());
  return true;
}
