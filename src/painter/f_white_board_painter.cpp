#include "painter/f_white_board_painter.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>

#include "action/f_action.h"
#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "painter/f_action_drawer/f_action_clear_all_drawer.h"
#include "painter/f_action_drawer/f_action_copy_drawer.h"
#include "painter/f_action_drawer/f_action_delete_drawer.h"
#include "painter/f_action_drawer/f_action_draw_text_drawer.h"
#include "painter/f_action_drawer/f_action_modify_graphic_drawer.h"
#include "painter/f_action_drawer/f_action_rect_erasure_drawer.h"
#include "painter/f_action_drawer/f_action_select_drawer.h"
#include "painter/f_action_drawer/f_action_shape_drawer.h"
#include "painter/f_action_drawer/f_action_trace_drawer.h"
#include "painter/f_action_drawer/f_action_transform_graphic_drawer.h"
#include "painter/f_painter_host.h"
#include "utils/after_due_timers.h"

namespace {

using T = TRNDrawerMessageType;

// A paint size in logical pixels as the integer drawer size; sizes are never negative and a
// bogus value must not reach an int conversion.
int drawerLength(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return static_cast<int>(std::min(v, 1.0e6));
}

}  // namespace

FWhiteBoardPainter::FWhiteBoardPainter(std::optional<FRedrawModel> redrawModel)
    : redrawModel_(std::move(redrawModel)) {
  renderer_.setThreadPool(FCacheRenderer::recordingPool());
  renderer_.setAreaPool(FCacheRenderer::areaPool());
  // In the order they are asked; the drawers of the other tools join this list.
  drawers_.push_back(std::make_unique<FActionTraceDrawer>(this));
#define WB_ADD_SHAPE_DRAWER(Name, Graphic, graphicType, actionType, gesture, Drawer, ...) \
  drawers_.push_back(std::make_unique<Drawer>(this));
  WB_SHAPE_KINDS(WB_ADD_SHAPE_DRAWER)
#undef WB_ADD_SHAPE_DRAWER
  drawers_.push_back(std::make_unique<FActionSelectDrawer>(this));
  drawers_.push_back(std::make_unique<FActionTransformGraphicDrawer>(this));
  drawers_.push_back(std::make_unique<FActionClearAllDrawer>(this));
  drawers_.push_back(std::make_unique<FActionDeleteDrawer>(this));
  drawers_.push_back(std::make_unique<FActionCopyDrawer>(this));
  drawers_.push_back(std::make_unique<FActionModifyGraphicDrawer>(this));
  drawers_.push_back(std::make_unique<FActionRectErasureDrawer>(this));
  drawers_.push_back(std::make_unique<FActionDrawTextDrawer>(this));
}

FWhiteBoardPainter::~FWhiteBoardPainter() = default;

void FWhiteBoardPainter::setWhiteboardStatus(FPainterHost* status) {
  whiteboardStatus_ = status;
  if (queue_) return;
  queue_ = std::make_unique<FSimpleMessageQueue>(this);
  queue_->startReading();
}

void FWhiteBoardPainter::requestDraw(std::shared_ptr<TRNDrawerMessage> message) {
  if (queue_) queue_->addToQueue(message);
}

std::shared_ptr<FPage> FWhiteBoardPainter::currentPage() const {
  const auto manager = whiteboardStatus_ ? whiteboardStatus_->pageManager() : nullptr;
  return manager ? manager->getActivePage() : nullptr;
}

void FWhiteBoardPainter::onDoingMessage(const TRNDrawerMessagePtr& message) {
  if (!message) return;
  for (const auto& drawer : drawers_) {
    if (drawer->handles(message->type)) {
      drawer->doingWithMessage(message);
      return;
    }
  }
  handleOwnMessage(message);
}

void FWhiteBoardPainter::handleOwnMessage(const TRNDrawerMessagePtr& message) {
  const auto page = currentPage();
  const auto history = page ? page->actionManager : nullptr;
  switch (message->type) {
    case T::redraw:
    case T::first_draw:
    case T::enter_draw:
      doingWithRedraw();
      return;
    case T::update_graphic:
      doingWithUpdateGraphic(*message);
      return;
    case T::resize_layer:
      if (backgroundLayer_) backgroundLayer_->resizeLayer(layerSize_.width(), layerSize_.height());
      if (cacheLayer_) cacheLayer_->resizeLayer(layerSize_.width(), layerSize_.height());
      doingWithRedraw();
      return;
    case T::fpage_change:
      doingWithPageChange(*message);
      return;
    case T::bg_changed:
      doingWithChangeBG();
      if (page && page->graphicManager) {
        page->graphicManager->updateAutoColorGraphics();
        doingWithRedraw();
      }
      return;
    case T::page_unload: {
      const auto map = message->getMap();
      if (const auto target = map ? drawerMapPage(*map, "p") : nullptr) target->unload();
      return;
    }
    case T::page_reset:
      doingWithPageReset(*message);
      return;
    case T::send_remote_action:
      doingWithSendAction(*message);
      return;
    case T::update_clear_item_status:
      if (history) history->updateClearItemStatus();
      return;
    case T::update_undo_redo_item_status: {
      const auto& user = GlobalDataManager::instance().userInfo;
      if (user && history) history->updateActionStatus(user->qxNumber);
      return;
    }
    case T::update_undo_redo_item_status_by_force:
      if (GlobalDataManager::instance().userInfo && history) history->forceUpdateActionStatus();
      return;
    case T::cancel_select_status:
      if (whiteboardStatus_) whiteboardStatus_->cancelSelectGestures();
      return;
    default:
      return;  // a code nobody draws, such as "select_undo"
  }
}

void FWhiteBoardPainter::doingWithRedraw() {
  qDebug().noquote() << "painter: full redraw requested";
  if (whiteboardStatus_) whiteboardStatus_->setupRedrawCallback();
}

void FWhiteBoardPainter::doingWithUpdateGraphic(const TRNDrawerMessage& message) {
  const auto map = message.getMap();
  if (!map) return;
  for (const auto& action : drawerMapActions(*map, "actions")) {
    if (action) action->release();
  }
}

void FWhiteBoardPainter::doingWithPageChange(const TRNDrawerMessage& message) {
  const auto* pageMsg = dynamic_cast<const TRNPageMsg*>(&message);
  if (pageMsg) {
    const auto oldPage = pageMsg->getOldPage();
    const auto newPage = pageMsg->getNewPage();
    if (oldPage && oldPage != newPage) oldPage->unload();
    if (newPage) {
      newPage->setPainter(shared_from_this());
      newPage->reload();
    }
  }
  doingWithRedraw();
}

void FWhiteBoardPainter::doingWithChangeBG() {
  const auto page = currentPage();
  if (!page || !page->background || !backgroundLayer_) return;
  QPainter* canvas = backgroundLayer_->beginRecord();
  page->background->draw(*canvas, QSizeF(backgroundLayer_->width(), backgroundLayer_->height()));
  backgroundLayer_->endRecord();
}

void FWhiteBoardPainter::doingWithPageReset(const TRNDrawerMessage& message) {
  const auto page = message.getPage();
  if (!page) return;
  page->reset();
  updateClearItemStatus();
  updateUndoRedoItemStatus();
  requestDraw(std::make_shared<FSimpleDrawerMsg>(T::redraw, page));
}

void FWhiteBoardPainter::doingWithSendAction(const TRNDrawerMessage& message) {
  const auto* send = dynamic_cast<const TRNDrawerSendActionMsg*>(&message);
  if (!send || !send->data.action) return;
  // Through the action's own page: after a page switch the current page is another one, and
  // peers would file the action there.
  const auto page = send->data.action->getPage();
  if (!page || !page->actionManager) return;
  page->actionManager->sendAction2Remote(send->data.action);
}

void FWhiteBoardPainter::onStart() { recordLayers(currentPage(), false); }

void FWhiteBoardPainter::recordLayers(const std::shared_ptr<FPage>& page, bool labelPass) {
  dropMeanwhile();
  const QSizeF size = whiteboardStatus_ ? whiteboardStatus_->canvasSize() : QSizeF(0, 0);
  const double ratio = whiteboardStatus_ ? whiteboardStatus_->devicePixelRatio() : 1.0;
  auto background = std::make_unique<FSimpleDrawLayer>(size.width(), size.height(), ratio);
  auto cache = std::make_unique<FSimpleDrawLayer>(size.width(), size.height(), ratio);
  const auto store = page ? page->graphicManager : nullptr;
  if (!store) qDebug().noquote() << "painter: no graphics to record";
  // Until the new picture is ready the frames show the old one; with none yet there is nothing
  // to wait behind.
  const bool async = recordsOnWorkers(store.get());
  // A background that can be copied is recorded on the workers too.
  const auto backgroundCopy =
      async && page && page->background ? page->background->recordingCopy() : nullptr;
  if (!async) {
    // The old pictures go once these are recorded: their memory serves again.
    if (backgroundLayer_) background->reuseMemoryOf(*backgroundLayer_);
    if (cacheLayer_) cache->reuseMemoryOf(*cacheLayer_);
  }
  if (!backgroundCopy) {
    QPainter* bg = background->beginRecord();
    // Before the first layout the layers have no area: nothing to paint, nothing to log.
    if (page && page->background && !size.isEmpty()) {
      page->background->draw(*bg, QSizeF(background->width(), background->height()));
    }
    background->endRecord();
  }
  if (!async) {
    pendingBackground_.reset();
    pendingCache_.reset();
    pendingStore_.reset();
    backgroundLayer_ = std::move(background);
    cacheLayer_ = std::move(cache);
    renderer_.drawAll(*cacheLayer_, backgroundLayer_.get(), store.get(), labelPass);
    return;
  }
  // Parts recorded while the page was built serve only for its size and background as they are.
  if (renderer_.prerecords(store.get()) &&
      !renderer_.prerecordFits(store.get(), cache->pixelSize(), ratio,
                               page ? page->background.get() : nullptr))
    renderer_.dropPrerecord();
  // A drawer that records straight into the picture shown meanwhile makes the result stale.
  cacheKeyAtRebuild_ = cacheLayer_->picture()->cacheKey();
  renderer_.drawAllAsync(
      *cache, background.get(), store.get(), labelPass, [this] { installRebuild(); },
      backgroundCopy);
  pendingBackground_ = std::move(background);
  pendingCache_ = std::move(cache);
  pendingStore_ = store;
}

void FWhiteBoardPainter::prerecordPage(const std::shared_ptr<FPage>& page) {
  if (!page || !page->graphicManager || !page->background || !whiteboardStatus_) return;
  const QSizeF size = whiteboardStatus_->canvasSize();
  const double ratio = whiteboardStatus_->devicePixelRatio();
  // Only worth it where showing the page would record it on the workers.
  if (size.isEmpty() || !cacheLayer_ || !cacheLayer_->picture()) return;
  const FSimpleDrawLayer shape(size.width(), size.height(), ratio);
  const QSize pixels = shape.pixelSize();
  const FGraphicManager* store = page->graphicManager.get();
  const void* key = page->background.get();
  const bool going = renderer_.prerecordFits(store, pixels, ratio, key);
  renderer_.prerecord(page->graphicManager, pixels, ratio,
                      going ? nullptr : page->background->recordingCopy(), size, key);
}

bool FWhiteBoardPainter::recordsOnWorkers(const FGraphicManager* store) const {
  return cacheLayer_ && cacheLayer_->picture() &&
         FCacheRenderer::recordingCost(store, FCacheRenderer::kAsyncFromCost) >=
             FCacheRenderer::kAsyncFromCost;
}

void FWhiteBoardPainter::installRebuild() {
  const bool stale = !cacheLayer_ || !cacheLayer_->picture() ||
                     cacheLayer_->picture()->cacheKey() != cacheKeyAtRebuild_;
  auto background = std::move(pendingBackground_);
  auto cache = std::move(pendingCache_);
  pendingStore_.reset();
  dropMeanwhile();
  if (stale) {
    qDebug().noquote() << "painter: picture changed during the rebuild, recording again";
    renderer_.reset();
    onStart();
    if (whiteboardStatus_) whiteboardStatus_->setupRectList(FDrawerType::reCreate, nullptr);
    return;
  }
  backgroundLayer_ = std::move(background);
  cacheLayer_ = std::move(cache);
  if (whiteboardStatus_) whiteboardStatus_->setupRectList(FDrawerType::reCreate, nullptr);
}

namespace {
FGraphicManager* pageStore(const std::shared_ptr<FPage>& page) {
  return page ? page->graphicManager.get() : nullptr;
}
}  // namespace

void FWhiteBoardPainter::rebuildCache(const std::shared_ptr<FPage>& page) {
  if (!cacheLayer_ || !page) return;
  // A rebuild on the workers would not show this: it starts again from the page as it is.
  if (renderer_.isRebuilding()) return recordLayers(page, true);
  renderer_.drawAll(*cacheLayer_, backgroundLayer_.get(), pageStore(page));
}

void FWhiteBoardPainter::raiseSelection(const std::shared_ptr<FPage>& page) {
  if (!cacheLayer_ || !page) return;
  // On the workers when the page is large, only where the selection and what came with it (its
  // frame) lie; the drag waits for the kept pictures, not the UI. A small page keeps its
  // background picture.
  FGraphicManager* store = pageStore(page);
  if (!recordsOnWorkers(store)) return rebuildCache(page);
  const FTiledRecorder::Lift lift = FCacheRenderer::raisedLift(*store);
  // Where the picture holds the raised graphics, before recording files the rest.
  raiseFiled_.clear();
  raiseFiledKey_ = 0;
  if (lift.from != FCacheRenderer::kNoBelow && renderer_.describes(*cacheLayer_, store)) {
    raiseFiledKey_ = cacheLayer_->picture()->cacheKey();
    for (auto it = store->mainList.begin() + static_cast<std::ptrdiff_t>(lift.from);
         it != store->mainList.end(); ++it)
      if (const auto filed = renderer_.index().boundOf(it->get()))
        raiseFiled_.emplace(it->get(), *filed);
  }
  if (lift.from != FCacheRenderer::kNoBelow && !renderer_.isRebuilding()) {
    const std::vector<FGraphicPtr> raised(
        store->mainList.begin() + static_cast<std::ptrdiff_t>(lift.from), store->mainList.end());
    if (!renderer_.restackOnWorkers(*cacheLayer_, backgroundLayer_.get(), *store, raised, QRectF(),
                                    true, [this] { areasRecorded(); }))
      recordLayers(page, true);
  } else {
    recordLayers(page, true);
  }
  // The selection's frame shows over the old picture until the pictures are in, from the next
  // pass on: the first picture shown meanwhile copies the whole old one, and the raise took its
  // share of this pass already.
  std::weak_ptr<FWhiteBoardPainter> self = weak_from_this();
  std::weak_ptr<FPage> raisedPage = page;
  runAfterDueTimers(QCoreApplication::instance(), [self, raisedPage] {
    const auto painter = self.lock();
    const auto shown = raisedPage.lock();
    if (painter && shown) painter->showRaisedSelectionMeanwhile(shown);
  });
}

void FWhiteBoardPainter::areasRecorded() {
  dropMeanwhile();
  if (whiteboardStatus_) whiteboardStatus_->setupRectList(FDrawerType::reCreate, nullptr);
}

void FWhiteBoardPainter::rebuildCacheArea(const std::shared_ptr<FPage>& page, const QRectF& area) {
  if (!cacheLayer_ || !page) return;
  FGraphicManager* store = pageStore(page);
  if (!store) return rebuildCache(page);
  renderer_.drawArea(*cacheLayer_, backgroundLayer_.get(), *store, area);
}

void FWhiteBoardPainter::rebuildCacheForGraphics(const std::shared_ptr<FPage>& page,
                                                 const std::vector<FGraphicPtr>& graphics,
                                                 const QRectF& area) {
  if (!cacheLayer_ || !page) return;
  FGraphicManager* store = pageStore(page);
  if (!store) return rebuildCache(page);
  // Graphics spread over a large page (a recolour, a delete of a selection) are recorded again on
  // the workers while the picture shows as it was; labels keep their own cheap ways.
  const bool labelsOnly = std::all_of(graphics.begin(), graphics.end(), [](const FGraphicPtr& g) {
    return !g || g->layerKind == FGraphic::kLayerNameLabel;
  });
  if (!labelsOnly && !renderer_.isRebuilding() && recordsOnWorkers(store) &&
      renderer_.describes(*cacheLayer_, store) &&
      renderer_.changeCost(graphics, area, kMovedOnUiThreadCost) > kMovedOnUiThreadCost) {
    if (!renderer_.restackOnWorkers(*cacheLayer_, backgroundLayer_.get(), *store, graphics, area,
                                    false, [this] { areasRecorded(); }))
      recordLayers(page, true);
    return;
  }
  renderer_.graphicsChanged(*cacheLayer_, backgroundLayer_.get(), *store, graphics, area);
}

void FWhiteBoardPainter::showRaisedSelectionMeanwhile(const std::shared_ptr<FPage>& page) {
  const FGraphicManager* store = pageStore(page);
  if (!store || page != currentPage() || !renderer_.isRebuilding() || !cacheLayer_ ||
      !cacheLayer_->picture())
    return;
  const FTiledRecorder::Lift lift = FCacheRenderer::raisedLift(*store);
  // The old picture must show the page as it is but for the raise.
  if (lift.from == FCacheRenderer::kNoBelow || renderer_.changedDuringRebuild() ||
      !renderer_.describes(*cacheLayer_, store))
    return dropMeanwhile();
  const auto& order = store->mainList;
  const auto split = order.begin() + static_cast<std::ptrdiff_t>(lift.from);
  const qint64 key = cacheLayer_->picture()->cacheKey();
  const QRectF whole(0, 0, cacheLayer_->width(), cacheLayer_->height());
  const bool holds =
      meanwhileKey_ == key &&
      std::equal(order.begin(), split, meanwhileOrder_.begin(), meanwhileOrder_.end());
  if (!holds) {
    dropMeanwhile();
    auto below = std::make_unique<FSimpleDrawLayer>(cacheLayer_->width(), cacheLayer_->height(),
                                                    cacheLayer_->devicePixelRatio());
    // Too much to record here: the workers record what lies below and the selection alone, a
    // few areas on a pool of their own. Until they are in, the old picture stands in for what
    // lies below, the selection still in it where it was, with the raised graphics over it.
    meanwhileExact_ = renderer_.recordShownBelow(*cacheLayer_, backgroundLayer_.get(), *store,
                                                 lift.from, *below, kMeanwhileOnUiThreadCost);
    if (meanwhileExact_)
      meanwhileBelow_ = std::move(below);
    else
      startStandIn(*store, lift, false);
    meanwhileKey_ = key;
    meanwhileOrder_.assign(order.begin(), split);
    meanwhileDrawn_ = whole;
  }
  // What lies below is not in yet: the old picture stands in for it.
  if (!meanwhileBelow_) {
    meanwhileBelow_ = std::make_unique<FSimpleDrawLayer>(
        cacheLayer_->width(), cacheLayer_->height(), cacheLayer_->devicePixelRatio());
    meanwhileBelow_->setPicture(*cacheLayer_->picture());
    meanwhileDrawn_ = whole;
  }
  if (!meanwhile_ || meanwhile_->pixelSize() != meanwhileBelow_->pixelSize()) {
    meanwhile_ = std::make_unique<FSimpleDrawLayer>(cacheLayer_->width(), cacheLayer_->height(),
                                                    cacheLayer_->devicePixelRatio());
    // The memory of an earlier one: the first touch of fresh pages costs more than the step.
    if (meanwhileSpare_) meanwhile_->reuseMemoryOf(*meanwhileSpare_);
    meanwhileDrawn_ = whole;
  }
  // Over the old picture, a raised graphic still drawn where the picture has it is left as it is.
  const auto inPicture = [&](const FGraphicPtr& g) {
    if (raiseFiledKey_ != key) return false;
    const auto filed = raiseFiled_.find(g.get());
    return filed != raiseFiled_.end() && filed->second == FCacheRenderer::drawnBound(*g);
  };
  std::vector<FGraphicPtr> raised;
  QRectF drawn;
  for (auto it = split; it != order.end(); ++it) {
    if (!(*it)->shown || (!meanwhileExact_ && inPicture(*it))) continue;
    raised.push_back(*it);
    drawn = MathUtils::uniteAreas(drawn, FCacheRenderer::drawnBound(**it));
  }
  for (const auto& label : store->nameLabelList)
    drawn = MathUtils::uniteAreas(drawn, FCacheRenderer::drawnBound(*label));
  // Only what the last step drew and what this one draws changes, in whole device pixels.
  const QRectF changing = MathUtils::uniteAreas(meanwhileDrawn_, drawn).intersected(whole);
  // The selection alone is on its way, briefly: its graphics stay where the old picture has
  // them meanwhile, since drawing them over it costs a step more than a frame.
  if (!meanwhileExact_ && !meanwhileAlone_ && standInAlone_ &&
      standInStarted_.elapsed() < kAwaitAloneMs) {
    std::erase_if(raised, [&](const FGraphicPtr& g) {
      return std::any_of(meanwhileAloneAt_.begin(), meanwhileAloneAt_.end(),
                         [&](const auto& at) { return at.first == g; });
    });
  }
  const QRectF clip = FCacheRenderer::inWholePixels(changing, cacheLayer_->devicePixelRatio());
  // Painted over its own pixels: fresh memory each step costs more than the step.
  QPainter* canvas = meanwhile_->beginRecord(true);
  canvas->save();
  canvas->setClipRect(clip);
  canvas->setCompositionMode(QPainter::CompositionMode_Source);
  meanwhileBelow_->drawPicture(*canvas);
  canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // A move by whole pixels places the selection's picture instead of drawing it again.
  const std::optional<QPointF> shift = aloneShift(raised);
  const size_t alone = shift ? meanwhileAloneAt_.size() : 0;
  if (shift) canvas->drawImage(*shift, *meanwhileAlone_->picture());
  for (size_t i = alone; i < raised.size(); ++i) raised[i]->draw(*canvas);
  for (const auto& label : store->nameLabelList) label->draw(*canvas);
  canvas->restore();
  meanwhile_->endRecord();
  meanwhileOwed_ = MathUtils::uniteAreas(meanwhileOwed_, clip);
  meanwhileDrawn_ = drawn;
}

void FWhiteBoardPainter::startStandIn(const FGraphicManager& store, FTiledRecorder::Lift lift,
                                      bool below) {
  std::weak_ptr<FWhiteBoardPainter> self = weak_from_this();
  const auto landed = [self, id = standInId_, below] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, id, below] {
          if (const auto painter = self.lock()) painter->standInRecorded(id, below);
        },
        Qt::QueuedConnection);
  };
  auto job = renderer_.startStandIn(*cacheLayer_, backgroundLayer_.get(), store, lift, below,
                                    FCacheRenderer::standInPool(), landed);
  if (below) {
    standInBelow_ = std::move(job);
    return;
  }
  standInAlone_ = std::move(job);
  standInStarted_.start();
  meanwhileAloneAt_.clear();
  const size_t to = std::min(lift.to, store.mainList.size());
  for (size_t i = lift.from; i < to; ++i) {
    const FGraphicPtr& g = store.mainList[i];
    meanwhileAloneAt_.emplace_back(g, g->transformMatrix.value_or(Matrix4::identity()));
  }
  // What lies below follows once the selection alone is in: on the same workers it would hold
  // that small picture back.
  if (!standInAlone_) startStandIn(store, lift, true);
}

void FWhiteBoardPainter::standInRecorded(quint64 id, bool below) {
  auto& job = below ? standInBelow_ : standInAlone_;
  if (id != standInId_ || !job || !cacheLayer_) return;
  FTiledRecorder::Lifted pictures = FTiledRecorder::takeLifted(*job);
  job.reset();
  QImage& picture = below ? pictures.below : pictures.alone;
  if (picture.isNull()) return;
  auto layer = std::make_unique<FSimpleDrawLayer>(cacheLayer_->width(), cacheLayer_->height(),
                                                  cacheLayer_->devicePixelRatio());
  layer->setPicture(std::move(picture));
  if (below) {
    meanwhileBelow_ = std::move(layer);
    meanwhileExact_ = true;
    meanwhileDrawn_ = QRectF(0, 0, cacheLayer_->width(), cacheLayer_->height());
  } else {
    // Only where the selection is drawn changes: it now comes from its own picture.
    meanwhileAlone_ = std::move(layer);
  }
  const auto page = currentPage();
  showRaisedSelectionMeanwhile(page);
  if (meanwhile_ && whiteboardStatus_)
    whiteboardStatus_->setupRectList(FDrawerType::reCreate, nullptr);
  // Still the same stand-in: what lies below it is next.
  const FGraphicManager* store = pageStore(page);
  if (!below && id == standInId_ && !meanwhileExact_ && store)
    startStandIn(*store, FCacheRenderer::raisedLift(*store), true);
}

std::optional<QPointF> FWhiteBoardPainter::aloneShift(
    const std::vector<FGraphicPtr>& raised) const {
  if (!meanwhileAlone_ || !meanwhileAlone_->picture() || meanwhileAloneAt_.empty() ||
      raised.size() < meanwhileAloneAt_.size())
    return std::nullopt;
  std::optional<QPointF> shift;
  for (size_t i = 0; i < meanwhileAloneAt_.size(); ++i) {
    const auto& [g, at] = meanwhileAloneAt_[i];
    if (raised[i] != g) return std::nullopt;
    const auto s = FCacheRenderer::wholeShift(at, g->transformMatrix.value_or(Matrix4::identity()),
                                              cacheLayer_->devicePixelRatio());
    if (!s || (shift && *s != *shift)) return std::nullopt;
    shift = s;
  }
  return shift;
}

void FWhiteBoardPainter::dropMeanwhile() {
  // Let go of on a worker: the pictures, the jobs' copies and the page's order held for them
  // cost the UI thread several milliseconds to free at 10 000 strokes.
  struct Freed {
    std::shared_ptr<FTiledRecorder::Job> below, alone;
    std::unique_ptr<FSimpleDrawLayer> alonePicture, belowPicture, spare;
    std::vector<FGraphicPtr> order;
    std::vector<std::pair<FGraphicPtr, Matrix4>> aloneAt;
  };
  auto freed = std::make_shared<Freed>();
  for (auto* job : {&standInBelow_, &standInAlone_})
    if (*job) FTiledRecorder::cancel(**job);
  freed->below = std::move(standInBelow_);
  freed->alone = std::move(standInAlone_);
  ++standInId_;
  freed->alonePicture = std::move(meanwhileAlone_);
  freed->aloneAt = std::move(meanwhileAloneAt_);
  meanwhileAloneAt_.clear();
  if (meanwhile_) meanwhileOwed_ = QRectF(0, 0, meanwhile_->width(), meanwhile_->height());
  if (meanwhile_ && meanwhile_->picture()) {
    freed->spare = std::move(meanwhileSpare_);
    meanwhileSpare_ = std::move(meanwhile_);
  }
  meanwhile_.reset();
  freed->belowPicture = std::move(meanwhileBelow_);
  freed->order = std::move(meanwhileOrder_);
  meanwhileOrder_.clear();
  if (freed->below || freed->alone || freed->alonePicture || freed->belowPicture || freed->spare ||
      !freed->order.empty())
    FCacheRenderer::recordingPool()->start([freed = std::move(freed)]() mutable { freed.reset(); });
  meanwhileKey_ = 0;
  meanwhileDrawn_ = QRectF();
}

bool FWhiteBoardPainter::isRebuilding() const {
  return renderer_.isRebuilding() || std::any_of(drawers_.begin(), drawers_.end(),
                                                 [](const auto& d) { return d->drawsOnWorkers(); });
}

const QImage* FWhiteBoardPainter::shownPicture() const {
  if (meanwhile_ && meanwhile_->picture()) return &*meanwhile_->picture();
  return cacheLayer_ && cacheLayer_->picture() ? &*cacheLayer_->picture() : nullptr;
}

void FWhiteBoardPainter::rebuildCacheWhereMoved(const std::shared_ptr<FPage>& page,
                                                const std::vector<FGraphicPtr>& graphics,
                                                const QRectF& area) {
  if (!cacheLayer_ || !page) return;
  FGraphicManager* store = pageStore(page);
  if (!store) return rebuildCache(page);
  const auto onWorkers = [&] {
    return renderer_.restackOnWorkers(*cacheLayer_, backgroundLayer_.get(), *store, graphics, area,
                                      false, [this] { areasRecorded(); });
  };
  // A recording of areas under way starts again with these; a whole one would not show this:
  // it starts again from the page as it is. What was shown meanwhile no longer holds.
  if (renderer_.isRebuilding()) {
    dropMeanwhile();
    if (renderer_.isRecordingAreas() && onWorkers()) return;
    return recordLayers(page, true);
  }
  if (!recordsOnWorkers(store)) {
    renderer_.graphicsChanged(*cacheLayer_, backgroundLayer_.get(), *store, graphics, area);
    return;
  }
  if (renderer_.restack(*cacheLayer_, backgroundLayer_.get(), *store, graphics, area,
                        kMovedOnUiThreadCost))
    return;
  if (onWorkers()) return;
  recordLayers(page, true);
}

void FWhiteBoardPainter::updateCacheForVisibility(const std::shared_ptr<FPage>& page,
                                                  const FGraphicPtr& graphic, const QRectF& area) {
  if (!cacheLayer_ || !page) return;
  FGraphicManager* store = pageStore(page);
  if (!store) return rebuildCache(page);
  renderer_.visibilityChanged(*cacheLayer_, backgroundLayer_.get(), *store, graphic, area);
}

void FWhiteBoardPainter::appendToCache(const std::shared_ptr<FPage>& page,
                                       const FGraphicPtr& graphic) {
  if (!cacheLayer_) return;
  static const std::vector<FGraphicPtr> kNoLabels;
  FGraphicManager* store = pageStore(page);
  // Filed in the picture already: a recording since a peer's graphic was read (the graphic
  // before it in a burst changed the area) drew it, and drawn over itself a translucent stroke
  // would show twice. Its area is recorded again instead.
  if (graphic && store && !renderer_.isRebuilding() && renderer_.index().contains(graphic.get())) {
    renderer_.append(*cacheLayer_, store->nameLabelList, nullptr);
    renderer_.graphicsChanged(*cacheLayer_, backgroundLayer_.get(), *store, {graphic}, QRectF());
    return;
  }
  renderer_.append(*cacheLayer_, store ? store->nameLabelList : kNoLabels, graphic);
}

bool FWhiteBoardPainter::recordCacheBelow(const std::shared_ptr<FPage>& page, size_t from,
                                          FSimpleDrawLayer& target) {
  const FGraphicManager* store = pageStore(page);
  if (!cacheLayer_ || !store || page != currentPage() || renderer_.isRebuilding()) return false;
  const size_t most = recordsOnWorkers(store) ? kMeanwhileOnUiThreadCost : size_t(-1);
  return renderer_.recordShownBelow(*cacheLayer_, backgroundLayer_.get(), *store, from, target,
                                    most);
}

bool FWhiteBoardPainter::recordRaiseOnWorkers(const std::shared_ptr<FPage>& page,
                                              bool cacheShowsPage) {
  FGraphicManager* store = pageStore(page);
  if (!cacheLayer_ || !store || page != currentPage() || !recordsOnWorkers(store)) return false;
  if (cacheShowsPage)
    raiseSelection(page);
  else
    recordLayers(page, true);
  return renderer_.isRebuilding();
}

bool FWhiteBoardPainter::takeKeptBelow(const std::shared_ptr<FPage>& page, size_t from,
                                       FSimpleDrawLayer& target, FLiftedPicture& lifted) {
  const FGraphicManager* store = pageStore(page);
  if (!cacheLayer_ || !store || page != currentPage()) return false;
  return renderer_.takeKeptBelow(*cacheLayer_, backgroundLayer_.get(), *store, from, target,
                                 lifted);
}

FDrawPainter FWhiteBoardPainter::getPainter(std::optional<FRedrawModel> model, bool shouldRedraw,
                                            bool shouldResize) {
  redrawModel_ = std::move(model);
  shouldRedraw_ = shouldRedraw;
  shouldResize_ = shouldResize;
  std::weak_ptr<FWhiteBoardPainter> self = weak_from_this();
  // The frame clears what the cache picture does not cover itself.
  return FDrawPainter(
      [self](QPainter& canvas, const QSizeF& size) {
        if (const auto painter = self.lock()) {
          painter->paintFrame(canvas, size);
        } else {
          canvas.save();
          canvas.setCompositionMode(QPainter::CompositionMode_Clear);
          canvas.fillRect(QRectF(QPointF(0, 0), size), Qt::transparent);
          canvas.restore();
        }
      },
      true);
}

FGraphicPtr FWhiteBoardPainter::liveGraphicOf(const std::optional<FRedrawModel>& model) {
  if (!model || !model->graphic) return nullptr;
  if (model->drawerType == FDrawerType::doing) return model->graphic;
  if (model->drawerType == FDrawerType::start &&
      model->graphic->getType() != FGraphicType::typePathRect)
    return model->graphic;
  return nullptr;
}

FGraphicPtr FWhiteBoardPainter::frameLive(const std::optional<FRedrawModel>& model) const {
  if (FGraphicPtr g = liveGraphicOf(model)) return g;
  // A frame for something else (a name label's expiry, a peer's edit, a full redraw) keeps
  // what a gesture is still drawing: its next step may be long in coming, the button held still.
  const FGraphicPtr held = screenLive_.lock();
  return held && held->shown && held->layerKind == FGraphic::kLayerDrawing ? held : nullptr;
}

std::optional<QRectF> FWhiteBoardPainter::repaintArea(const std::optional<FRedrawModel>& model,
                                                      bool shouldRedraw, bool shouldResize) {
  const FGraphicPtr live = frameLive(model);
  const FGraphicPtr onScreen = screenLive_.lock();
  QRectF area = MathUtils::uniteAreas(renderer_.takeDirtyArea(), liveOwed_);
  area = MathUtils::uniteAreas(area, meanwhileOwed_);
  liveOwed_ = QRectF();
  meanwhileOwed_ = QRectF();
  const bool whole = shouldRedraw || shouldResize || layerSize_.isNull() || !cacheLayer_;
  QRectF liveBound;
  if (live) liveBound = FCacheRenderer::drawnBound(*live);
  const auto stroke = whole ? nullptr : FLiveStrokeLayer::traceShownBy(live);
  // A stroke that the screen shows already: only what changed in it since.
  const QRectF changed = stroke ? liveLayer_.update(stroke, layerSize_, canvasRatio()) : QRectF();
  if (stroke && live == onScreen) {
    area = MathUtils::uniteAreas(area, changed);
  } else {
    area = MathUtils::uniteAreas(area, screenLiveBound_);  // what it drew goes
    area = MathUtils::uniteAreas(area, liveBound);
    if (stroke) area = MathUtils::uniteAreas(area, liveLayer_.bound());
  }
  screenLive_ = live;
  screenLiveBound_ =
      live ? MathUtils::uniteAreas(liveBound, stroke ? liveLayer_.bound() : QRectF()) : QRectF();
  if (whole) return std::nullopt;
  return area;
}

void FWhiteBoardPainter::paintFrame(QPainter& canvas, const QSizeF& size) {
  qCDebug(wbVerbose).noquote() << "-=-=-=-= redraw shouldRedraw:" << shouldRedraw_
                               << "shouldResize:" << shouldResize_
                               << "model:" << redrawModel_.has_value() << "state shouldResize:"
                               << (whiteboardStatus_ && whiteboardStatus_->shouldResize());
  // A frame without the graphic in progress wipes it wherever it paints.
  frameLive_ = layerSize_.isNull() ? nullptr : frameLive(redrawModel_);
  screenLive_ = frameLive_;
  canvas.save();
  // Within what the caller clips to already (a frame that repaints part of the canvas).
  canvas.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
  // A frame that fails shows what it drew so far; the exception must not reach Qt's loop.
  try {
    redraw(canvas, size);
  } catch (const std::exception& e) {
    qDebug().noquote() << "painter: frame failed:" << e.what();
  }
  frameLive_.reset();
  redrawModel_.reset();
  shouldRedraw_ = false;
  shouldResize_ = false;
  clearRepaintValues();
  canvas.restore();
}

void FWhiteBoardPainter::clearRepaintValues() {
  if (whiteboardStatus_) whiteboardStatus_->clearRepaintValues();
}

void FWhiteBoardPainter::redraw(QPainter& canvas, const QSizeF& size) {
  if (shouldResize_ || layerSize_.isNull()) {
    resizeDraw(size, canvas);
  } else if (shouldRedraw_) {
    onStart();
    drawCache(canvas, size);
    clearRepaintValues();
  } else if (redrawModel_) {
    switch (redrawModel_->drawerType) {
      case FDrawerType::start:
        _onStartDraw(canvas, size);
        break;
      case FDrawerType::doing:
        _onDoingDraw(canvas, size);
        break;
      default:
        _allRedraw(canvas, size);
    }
    clearRepaintValues();
  } else {
    drawCache(canvas, size);
  }
  if (frameLive_) drawLive(canvas, size, frameLive_);
}

void FWhiteBoardPainter::drawCache(QPainter& canvas, const QSizeF& size) const {
  const QRectF whole(QPointF(0, 0), size);
  const QImage* picture = shownPicture();
  canvas.save();
  if (picture && picture->deviceIndependentSize() == size) {
    // What clearing and then drawing the picture gives, in one pass.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(QPointF(0, 0), *picture);
    canvas.restore();
    return;
  }
  canvas.setCompositionMode(QPainter::CompositionMode_Clear);
  canvas.fillRect(whole, Qt::transparent);
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (picture && cacheLayer_->width() == size.width() && cacheLayer_->height() == size.height()) {
    canvas.drawImage(QPointF(0, 0), *picture);
  } else if (picture && !picture->isNull()) {
    // The old picture of another size, until the rebuild for this one is ready.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(whole, *picture);
  }
  canvas.restore();
}

double FWhiteBoardPainter::canvasRatio() const {
  if (cacheLayer_) return cacheLayer_->devicePixelRatio();
  return whiteboardStatus_ ? whiteboardStatus_->devicePixelRatio() : 1.0;
}

void FWhiteBoardPainter::drawLive(QPainter& canvas, const QSizeF& size, const FGraphicPtr& g) {
  if (const auto stroke = FLiveStrokeLayer::traceShownBy(g)) {
    // Points that came after the view asked for this frame are shown where it paints; the
    // next frame repaints the rest of what they changed.
    QRectF changed = liveLayer_.update(stroke, size, canvasRatio());
    const bool drawn = liveLayer_.draw(canvas, &changed);
    if (!changed.isEmpty()) liveOwed_ = liveOwed_.isEmpty() ? changed : liveOwed_.united(changed);
    if (drawn) return;
  }
  g->draw(canvas);
}

// The task's graphic follows in redraw, as the frame's live graphic (never the eraser's swept
// area at its start).
void FWhiteBoardPainter::_onStartDraw(QPainter& canvas, const QSizeF& size) {
  drawCache(canvas, size);
}

void FWhiteBoardPainter::_onDoingDraw(QPainter& canvas, const QSizeF& size) {
  drawCache(canvas, size);
}

void FWhiteBoardPainter::_allRedraw(QPainter& canvas, const QSizeF& size) {
  drawCache(canvas, size);
}

void FWhiteBoardPainter::resizeDraw(const QSizeF& size, QPainter& canvas) {
  layerSize_ = size;
  auto& global = GlobalDataManager::instance();
  global.setDrawerHeight(drawerLength(size.height()));
  global.setDrawerWidth(drawerLength(size.width()));
  if (whiteboardStatus_) whiteboardStatus_->cancelSelectGestures();
  if (global.isInfinity) {
    if (whiteboardStatus_)
      whiteboardStatus_->allTransformBySizeChange("canvas size changed locally");
  } else if (const auto page = currentPage()) {
    page->updateGraphicSizeAfterCanvasSizeChanged();
  }
  if (whiteboardStatus_) {
    const QSizeF view = whiteboardStatus_->viewLogicalSize();
    global.offsetX = (view.width() - layerSize_.width()) * 0.5;
    global.offsetY = (view.height() - layerSize_.height()) * 0.5;
  }
  // A rebuild already under way for this size counts as done.
  const FSimpleDrawLayer* layer = pendingCache_ ? pendingCache_.get() : cacheLayer_.get();
  const bool rebuild = whiteboardStatus_ && whiteboardStatus_->takeLayerRebuild();
  // A full redraw asked for with the resize records the layers too, whatever the size.
  if (!layer || layer->width() != layerSize_.width() || layer->height() != layerSize_.height() ||
      rebuild || shouldRedraw_)
    onStart();
  drawCache(canvas, size);
  clearRepaintValues();
}

void FWhiteBoardPainter::postPlain(int type) {
  requestDraw(std::make_shared<FSimpleDrawerMsg>(type));
}

void FWhiteBoardPainter::updateUndoRedoItemStatus() { postPlain(T::update_undo_redo_item_status); }
void FWhiteBoardPainter::updateClearItemStatus() { postPlain(T::update_clear_item_status); }
void FWhiteBoardPainter::updateUndoRedoItemStatusByForce() {
  postPlain(T::update_undo_redo_item_status_by_force);
}
void FWhiteBoardPainter::cancelSelectStatus() { postPlain(T::cancel_select_status); }
void FWhiteBoardPainter::relayoutDrawer() { postPlain(T::resize_layer); }
