/*
 * Turns pointer positions into rectangles, has hit-test engines test them against the page's shown
 * graphics, and makes what they hit one undoable step. The pointer methods queue rectangles and
 * points under the lock and post a message; the update methods drain that queue into the engines,
 * which hide what they touch. updateEnd has to run before updateRectErasure, which collects the
 * hits, drops the engines and settles the entry in the history. From then on undo and redo need
 * only the lists of erased graphics and new pieces. A received erasure arrives with these lists
 * filled and uses no engines.
 */
#include "action/f_action_rect_erasure.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_rect_erasure_msg.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "page/f_page.h"

namespace {

QRectF inflated(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

// A size from outside: truncated toward zero, kept to what an int and a board can hold.
int wholePixels(double v, int fallback) {
  // Has to come before the clamp: NaN would pass through it unchanged, and casting NaN to int is
  // undefined.
  if (!std::isfinite(v)) return fallback;
  // For example 70.9 gives 70, -3 gives 0 and 250000 gives 100000.
  return static_cast<int>(std::clamp(v, 0.0, 100000.0));
}

bool isShapeOrText(int type) {
// Each shape kind expands to a comparison that ends in ||, so the list needs the text comparison
// after it to complete the expression.
#define WB_IS_SHAPE_TYPE(Name, Graphic, graphicType, ...) type == FGraphicType::graphicType ||
  return WB_SHAPE_KINDS(WB_IS_SHAPE_TYPE) type == FGraphicType::typeText;
#undef WB_IS_SHAPE_TYPE
}

// Union of bounds; the zero rectangle adds nothing.
void includeBound(std::optional<QRectF>& u, const FGraphicPtr& g) {
  if (!g) return;
  const QRectF b = g->getBound();
  // QRectF::isNull asks for both width and height to be 0, so a flat line that has a length still
  // counts. A null bound would stretch the union to wherever it lies.
  if (b.isNull()) return;
  u = u ? MathUtils::rectExpandToInclude(*u, b) : b;
}

}  // namespace

FActionRectErasure::FActionRectErasure(const std::shared_ptr<FPage>& page)
    : FAction(page),
      cursorRect(std::make_shared<FGraphicRoundRect>()),
      pathRect(std::make_shared<FGraphicPathRect>()),
      lock(FActionLock::create()) {
  isSend2Remote = true;
  cursorRect->setRect(QRectF(0, 0, 70, 50));
  cursorRect->rectDrawer.paint.color = QColor(150, 150, 150, 0);
  // The outline follows the sweep until its end: every frame meanwhile shows it.
  cursorRect->layerKind = FGraphic::kLayerDrawing;
}

int FActionRectErasure::getType() const { return FActionType::action_recterasure; }

// A step gets the action as its argument instead of capturing this: the action is looked up again
// when the step runs, kept alive while it does, and the step is skipped if the action is gone. New
// steps should use self in the same way.
bool FActionRectErasure::underLock(std::function<void(FActionRectErasure&)> step) {
  std::weak_ptr<FAction> weak = weak_from_this();
  if (weak.expired()) {
    // Not owned by a shared_ptr (a test's stack object): nothing can outlive the call.
    return lock->synchronized([this, step = std::move(step)] { step(*this); });
  }
  return lock->synchronized([weak, step = std::move(step)] {
    if (const auto self = weak.lock()) step(static_cast<FActionRectErasure&>(*self));
  });
}

void FActionRectErasure::setErasureSize(double width, double height) {
  // The present size is the fallback, side by side: a width that is not finite leaves the width as
  // it was while the height still changes.
  underLock([width, height](FActionRectErasure& self) {
    self.erasureWidth = wholePixels(width, self.erasureWidth);
    self.erasureHeight = wholePixels(height, self.erasureHeight);
  });
}

QRectF FActionRectErasure::rectAround(QPointF p) const {
  // Halving as a double keeps the half pixel of odd sizes. The default 70 by 50 around (100, 100)
  // spans (65, 75) to (135, 125).
  const double halfW = erasureWidth / 2.0;
  const double halfH = erasureHeight / 2.0;
  return QRectF(QPointF(p.x() - halfW, p.y() - halfH), QPointF(p.x() + halfW, p.y() + halfH));
}

std::optional<QPointF> FActionRectErasure::boardPointOf(const FActionData& data) {
  // The pointer form of any_cast yields null for another type instead of throwing, so onStart and
  // onDoing ignore such data. With offsets (20, 10), view point (120, 80) becomes board point
  // (100, 70).
  const auto* p = std::any_cast<QPointF>(&data);
  if (!p) return std::nullopt;
  const auto& g = GlobalDataManager::instance();
  return QPointF(p->x() - g.offsetX, p->y() - g.offsetY);
}

void FActionRectErasure::sendTRNDrawerMessage(int type) {
  const auto self = std::static_pointer_cast<FActionRectErasure>(weak_from_this().lock());
  if (!self) return;
  auto message = std::make_shared<TRNRectErasureMsg>(type, self);
  message->isRemoteMode = userInfo && (userInfo->isRemoteMode || userInfo->isCacheMsg);
  qCDebug(wbVerbose).noquote() << QString::fromStdString("send drawer rect erasure message : " +
                                                         TRNDrawerMessageType::nameOf(type));
  postDrawMessage(message);
}

void FActionRectErasure::onStart(const FActionData& data) {
  const auto p = boardPointOf(data);
  if (!p) return;
  underLock([p = *p](FActionRectErasure& self) {
    const QRectF r = self.rectAround(p);
    self.pendingRects.push_back(r);
    self.pendingPoints.push_back(p);
    // The outline jumps to the first point at once; later points move it only when they are
    // drained. Setting lastPoint makes the first move be measured from here.
    self.cursorRect->setRect(r);
    self.lastPoint = p;
  });
  sendTRNDrawerMessage(TRNDrawerMessageType::recterasure_start);
}

void FActionRectErasure::onDoing(const FActionData& data) {
  const auto p = boardPointOf(data);
  if (!p) return;
  // lastPoint stays put when a move is dropped, so small moves add up: after (0, 0), a move to (1,
  // 0) is dropped, but (2, 0) is 2 away from the start and is recorded.
  if (lastPoint && Utils::distanceOf(*lastPoint, *p) < 2.0) return;
  lastPoint = *p;
  underLock([p = *p](FActionRectErasure& self) {
    self.pendingRects.push_back(self.rectAround(p));
    self.pendingPoints.push_back(p);
  });
  sendTRNDrawerMessage(TRNDrawerMessageType::recterasure_doing);
}

void FActionRectErasure::onEnd(const FActionData&) {
  sendTRNDrawerMessage(TRNDrawerMessageType::recterasure_end);
  sendTRNDrawerMessage(TRNDrawerMessageType::receerasure_drawnecreat);
}

void FActionRectErasure::onUndo() { sendTRNDrawerMessage(TRNDrawerMessageType::recterasure_undo); }

void FActionRectErasure::onRedo() { sendTRNDrawerMessage(TRNDrawerMessageType::recterasure_redo); }

void FActionRectErasure::onAsync() { onEnd({}); }

void FActionRectErasure::constructGraphics() {
  // drawOnOn partitions again for a sweep under way, so the former lists must go first.
  for (auto& group : traceGroups) group.clear();
  shapeGraphics.clear();
  const auto page = getPage();
  if (!page || !page->graphicManager) return;
  std::size_t k = 0;
  for (const auto& g : page->graphicManager->mainList) {
    if (!g || !g->shown) continue;
    const int type = g->getType();
    if (type == FGraphicType::typeTrace) {
      if (auto trace = std::dynamic_pointer_cast<FGraphicTrace>(g))
        traceGroups[k % 3].push_back(std::move(trace));
    } else if (isShapeOrText(type)) {
      shapeGraphics.push_back(g);
    }
    // Counts every shown graphic, not traces alone, so a trace's group follows from its place
    // among them. Shown trace, shape, trace, trace have k = 0, 1, 2, 3, which puts the traces in
    // groups 0, 2 and 0.
    ++k;
  }
}

// The pointers are borrowed: they dangle once startEngines or updateRectErasure replaces or resets
// the executors, so fetch them again after that.
std::vector<CollisionCalculatorExecutor4Object*> FActionRectErasure::engines() const {
  std::vector<CollisionCalculatorExecutor4Object*> out;
  for (const auto& e : traceExecutors)
    if (e) out.push_back(e.get());
  if (shapeExecutor) out.push_back(shapeExecutor.get());
  return out;
}

void FActionRectErasure::startEngines() {
  constructGraphics();
  const auto page = getPage();
  // Groups 1, 2 and 0, in this order.
  constexpr std::array<int, 3> kGroupOrder = {1, 2, 0};
  for (std::size_t i = 0; i < kGroupOrder.size(); ++i) {
    // Slot i holds group kGroupOrder[i], so slot 0 works on group 1. The assignment destroys an
    // engine already in the slot; its hits must have been read before.
    traceExecutors[i] =
        CollisionCalculatorExecutor4Object::_fromMap(traceGroups[kGroupOrder[i]], page);
    traceExecutors[i]->start();
  }
  shapeExecutor = CollisionCalculatorExecutor4Object::_fromList(shapeGraphics, page);
  shapeExecutor->start();
}

std::optional<QRectF> FActionRectErasure::updateStart() {
  startEngines();
  // The queue is left as it is: the first drain hands this rectangle over again and also records
  // it in pathRect.
  if (!pendingRects.empty()) {
    const QRectF last = pendingRects.back();
    for (auto* e : engines()) e->addRect(last);
  }
  return std::nullopt;
}

void FActionRectErasure::widenDirty(const QRectF& r) {
  dirtyRect = dirtyRect ? MathUtils::rectExpandToInclude(*dirtyRect, r) : r;
}

// The caller holds the lock. Queued points decide whether anything happens. The outline's old
// place goes in as one more rectangle, so it is tested and marked dirty too: three queued
// rectangles make four for each engine.
void FActionRectErasure::drainPending(const QRectF& outline) {
  if (pendingPoints.empty()) return;
  const QPointF last = pendingPoints.back();
  pendingRects.push_back(outline);
  widenDirty(outline);
  std::vector<QRectF> snapshot;
  snapshot.swap(pendingRects);
  pendingPoints.clear();
  const auto all = engines();
  for (const QRectF& r : snapshot) {
    // Keeps the whole sweep, which drawOnOn replays to new engines.
    pathRect->rects.push_back(r);
    widenDirty(r);
    for (auto* e : all) e->addRect(r);
  }
  cursorRect->setRect(rectAround(last));
}

std::optional<QRectF> FActionRectErasure::updateDoing() {
  // Taken before the drain moves the outline, so the area returned is the place it leaves.
  const QRectF d = inflated(cursorRect->getBound(), 5);
  underLock([d](FActionRectErasure& self) { self.drainPending(d); });
  return d;
}

std::optional<QRectF> FActionRectErasure::updateEnd() {
  // Whatever the pointer recorded since the last drain is tested before the engines stop.
  underLock([](FActionRectErasure& self) {
    self.drainPending(inflated(self.cursorRect->getBound(), 5));
    self.pendingPoints.clear();
  });
  for (auto* e : engines()) e->stop();
  cursorRect->layerKind = FGraphic::kLayerNormal;
  // Measured again because the drain may have moved the outline.
  const QRectF e = inflated(cursorRect->getBound(), 5);
  widenDirty(e);
  return e;
}

void FActionRectErasure::drawOnOn(const std::shared_ptr<FPage>& to) {
  // Without engines the painter has yet to start the sweep: it starts on `to` now.
  if (!goOnOn(to) || engines().empty()) return;
  const auto store = to->graphicManager;
  // What was hidden on a page that gave way went with it; what is hidden here stays so.
  for (auto* e : engines()) {
    e->stop();
    // Compares the object, not just the id: a different graphic under the same id does not count
    // as hit. The hits kept must be remembered here, since constructGraphics skips hidden graphics
    // and the new engines would not find them.
    for (const auto& g : e->getDeletedGraphics())
      if (store && store->getGraphicById(g->gid) == g) earlierHits.push_back(g);
  }
  startEngines();
  const auto all = engines();
  // Rectangles still queued are not in pathRect yet; they reach the new engines with the next
  // drain.
  for (const QRectF& r : pathRect->rects)
    for (auto* e : all) e->addRect(r);
}

std::optional<QRectF> FActionRectErasure::takeErasedArea() {
  std::optional<QRectF> area;
  for (auto* e : engines()) {
    if (const auto a = e->takeHiddenArea())
      area = area ? MathUtils::rectExpandToInclude(*area, *a) : *a;
  }
  return area;
}

std::optional<QRectF> FActionRectErasure::updateRectErasure() {
  if (!userInfo) return std::nullopt;
  // Only a sweep of this board has engines; a received erasure brings its lists along.
  const bool swept = !userInfo->isRemoteMode && !engines().empty();
  if (swept) {
    deletedGraphics = std::move(earlierHits);
    // A moved-from vector has no specified content, so it is emptied explicitly.
    earlierHits.clear();
    newGraphics.clear();
    for (auto* e : engines()) {
      const auto touched = e->getDeletedGraphics();
      deletedGraphics.insert(deletedGraphics.end(), touched.begin(), touched.end());
    }
  }
  // The hits are copied by now. With the engines gone, a further call does not count as a sweep
  // and leaves the lists alone.
  for (auto& e : traceExecutors) e.reset();
  shapeExecutor.reset();
  const auto page = getPage();
  if (const auto self = weak_from_this().lock(); self && page && page->actionManager) {
    // Entered the history before it erased anything: only now does it leave its author's undone
    // actions behind, as on the peers, which never see an erasure of nothing. A received one
    // left them when it entered the history, at its place in the log; the painter gets to it
    // later, when its author may have undone more, which must stay redoable.
    if (deletedGraphics.empty() && newGraphics.empty())
      page->actionManager->removeAction(self);
    else if (swept)
      page->actionManager->dropRedoList(self);
  }
  // The sweep hid what it touched as it went; a received erasure hides what is still shown.
  hidden.hide(deletedGraphics, ownStepsAfter(), /*all=*/swept);
  std::optional<QRectF> u;
  for (const auto& g : newGraphics) {
    includeBound(u, g);
    if (page && page->graphicManager) page->graphicManager->addGraphic(g);
  }
  for (const auto& g : deletedGraphics) includeBound(u, g);
  if (!u) return std::nullopt;
  // Only an area joined with dirtyRect is grown by 5: a union of (10, 10) to (20, 20) and a dirty
  // area of (0, 0) to (50, 50) give (-5, -5) to (55, 55).
  if (!dirtyRect) return u;
  const QRectF result = inflated(MathUtils::rectExpandToInclude(*u, *dirtyRect), 5);
  dirtyRect.reset();
  return result;
}

std::optional<QRectF> FActionRectErasure::boundsOfLists() const {
  std::optional<QRectF> u;
  for (const auto& g : newGraphics) includeBound(u, g);
  // Hidden graphics count as well, since the place they left or return to needs repainting.
  for (const auto& g : deletedGraphics) includeBound(u, g);
  if (!u) return std::nullopt;
  return inflated(*u, 5);
}

std::optional<QRectF> FActionRectErasure::updateUndo() {
  if (newGraphics.empty() && deletedGraphics.empty()) return std::nullopt;
  // Pieces and erased graphics swap visibility through separate records; updateRedo does the
  // reverse with the same two.
  hiddenPieces.hide(newGraphics, ownStepsAfter());
  hidden.showAgain(deletedGraphics, ownStepsAfter());
  return boundsOfLists();
}

std::optional<QRectF> FActionRectErasure::updateRedo() {
  if (newGraphics.empty() && deletedGraphics.empty()) return std::nullopt;
  hiddenPieces.showAgain(newGraphics, ownStepsAfter());
  hidden.hide(deletedGraphics, ownStepsAfter());
  return boundsOfLists();
}

void FActionRectErasure::applyReceived() {
  const auto page = getPage();
  for (const auto& g : newGraphics) {
    // Set here because this path has no later step that would show the piece.
    g->shown = true;
    if (page && page->graphicManager) page->graphicManager->addGraphic(g);
  }
  hidden.hide(deletedGraphics, ownStepsAfter());
}
