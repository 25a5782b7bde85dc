/*
 * Carries one shape from press to release, undo, redo or cancellation. The drag's points are the
 * state shared by the two sides: onDoing writes them in a locked step and posts a message, and
 * updateDoing reads them in another locked step and turns them into geometry. updateEnd then moves
 * the finished shape from the drawing layer to the normal one, while undo and redo merely hide it
 * and show it again. The author's name label follows the shape through its owner id.
 */
#include "action/f_action_draw_shape_base.h"

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "model/math_utils.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"

namespace {

// The pointer form of any_cast gives null for empty data or another type instead of throwing. The
// result points into data, so it must not be kept longer than data lives.
const FShapePointMap* pointMapOf(const FActionData& data) {
  return std::any_cast<FShapePointMap>(&data);
}

// Looks the key up without inserting it, so the caller can tell an absent point from one at (0,
// 0).
std::optional<QPointF> pointAt(const FShapePointMap& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

FActionDrawShape::FActionDrawShape(const std::shared_ptr<FPage>& page,
                                   const FShapeActionCodes& codes)
    : FAction(page), codes(codes), lock(FActionLock::create()) {}

void FActionDrawShape::logSend(int code) const {
  if (!codes.sendLog) return;
  qCDebug(wbVerbose).noquote() << QString::fromStdString(codes.sendLog +
                                                         TRNDrawerMessageType::nameOf(code));
}

void FActionDrawShape::underLock(std::function<void(FActionDrawShape&)> step) {
  // The step holds a weak reference: if it has to wait and the action is gone by then, it does
  // nothing.
  std::weak_ptr<FAction> weak = weak_from_this();
  lock->synchronized([weak, step = std::move(step)] {
    if (const auto self = weak.lock()) step(static_cast<FActionDrawShape&>(*self));
  });
}

// Both at() calls throw when a key is absent; onStart checks for the two keys before it comes
// here.
void FActionDrawShape::applyStart(const FShapePointMap& payload) {
  applyDrag(payload.at("start"), payload.at("end"));
}

// A point absent from the payload keeps its earlier value, so a doing message may carry just one
// of the two.
void FActionDrawShape::storeDoingPoints(const FShapePointMap& payload) {
  if (const auto s = pointAt(payload, "start")) startPoint = s;
  if (const auto e = pointAt(payload, "end")) endPoint = e;
}

void FActionDrawShape::applyStoredPoints() {
  if (startPoint && endPoint) applyDrag(*startPoint, *endPoint);
}

void FActionDrawShape::onStart(const FActionData& data) {
  const FShapePointMap* payload = pointMapOf(data);
  // A press without both points is dropped whole: no geometry, no message, no label.
  if (!payload || !payload->count("start") || !payload->count("end")) return;
  const QPointF s = payload->at("start");
  const FGraphicPtr shape = getGraphic();
  if (shape) {
    // The geometry is set before the start message goes out, so updateStart can answer the bound
    // of the pressed shape.
    applyStart(*payload);
    refreshOutline();
    shape->isDrawing = true;
  }
  // Where the press points are not kept, startPoint and endPoint stay unset until a doing payload
  // brings them.
  if (keepsStartPoints()) {
    startPoint = s;
    endPoint = payload->at("end");
  }
  sendTRNDrawerMessage(codes.start);
  // The label made here is for a local author's live drag; onAsync makes the one for a remote
  // action.
  if (!userInfo || userInfo->isRemoteMode || userInfo->isCacheMsg) return;
  if (!nameLabel) {
    FGraphicNameLabelPtr label = FGraphicNameLabel::initialNameLabel(s, userInfo, getPage());
    if (!label) return;
    if (shape) label->ownerGid = shape->gid;
    nameLabel = label;
  }
  nameLabel->shown = true;
  nameLabel->ts = NameLabelChecker::now();
}

void FActionDrawShape::onDoing(const FActionData& data) {
  const FShapePointMap* given = pointMapOf(data);
  if (!given) return;
  // Copied because the step may run after this call has returned, when the caller's data may be
  // gone.
  const FShapePointMap payload = *given;
  if (codes.postsDoingInsideLock) {
    underLock([payload](FActionDrawShape& self) {
      self.storeDoingPoints(payload);
      self.sendTRNDrawerMessage(self.codes.doing);
    });
    return;
  }
  // If the lock is busy, the message can go out before the points are stored; the branch above
  // rules that out by posting within the step.
  underLock([payload](FActionDrawShape& self) { self.storeDoingPoints(payload); });
  sendTRNDrawerMessage(codes.doing);
}

void FActionDrawShape::onEnd(const FActionData&) {
  if (const FGraphicPtr shape = getGraphic()) shape->isDrawing = false;
  // Committed: it goes to the peers, which leave its author's undone actions behind on reading it.
  // A peer's replay finds that done already.
  const auto page = getPage();
  if (page && page->actionManager) page->actionManager->dropRedoList(shared_from_this());
  sendTRNDrawerMessage(codes.end);
  if (!userInfo || userInfo->isRemoteMode) return;
  if (!nameLabel) return;
  nameLabel->shown = true;
  // The label's three seconds run from now.
  nameLabel->ts = NameLabelChecker::now();
  sendTRNDrawerMessage(codes.nameLabelAdd);
}

void FActionDrawShape::onUndo() { sendTRNDrawerMessage(codes.undo); }

void FActionDrawShape::onRedo() { sendTRNDrawerMessage(codes.redo); }

void FActionDrawShape::onInvalidate() {
  const FGraphicPtr shape = getGraphic();
  if (!shape) return;
  shape->isDrawing = false;
  sendTRNDrawerMessage(codes.invalidate);
  const auto page = getPage();
  if (!page) return;
  // The action leaves the history and its graphics leave the store, so neither undo nor a repaint
  // of the store finds the cancelled shape.
  if (page->actionManager) page->actionManager->removeAction(shared_from_this());
  if (page->graphicManager) {
    page->graphicManager->removeGraphic(shape);
    if (nameLabel) page->graphicManager->removeGraphic(nameLabel);
  }
}

void FActionDrawShape::drawOnOn(const std::shared_ptr<FPage>& to) {
  const FGraphicPtr shape = getGraphic();
  if (!shape || !goOnOn(to) || !to->graphicManager) return;
  FGraphicManager& store = *to->graphicManager;
  // Both lookups by gid make a repeated call harmless: a shape or label already in the store is
  // not added again.
  if (!store.getGraphicById(shape->gid)) store.addGraphic(shape);
  if (!nameLabel || store.getGraphicById(nameLabel->gid)) return;
  // A label is tied to the page it was made for, so a new one replaces it, placed at the shape's
  // own label start.
  nameLabel = FGraphicNameLabel::initialNameLabel(shape->nameLabelStart, userInfo, to);
  if (!nameLabel) return;
  nameLabel->ownerGid = shape->gid;
  nameLabel->shown = true;
  nameLabel->ts = NameLabelChecker::now();
}

void FActionDrawShape::onAsync() {
  const FGraphicPtr shape = getGraphic();
  // onEnd returns before its label steps for a remote action, so the label has to be created and
  // shown here.
  if (userInfo && userInfo->isRemoteMode && !nameLabel && shape) {
    FGraphicNameLabelPtr label =
        FGraphicNameLabel::initialNameLabel(shape->nameLabelStart, userInfo, getPage());
    if (label) {
      label->ownerGid = shape->gid;
      label->shown = true;
      nameLabel = label;
    }
  }
  onEnd({});
}

std::optional<QRectF> FActionDrawShape::boundOfShape() const {
  const FGraphicPtr shape = getGraphic();
  if (!shape) return std::nullopt;
  return shape->getBound();
}

std::optional<QRectF> FActionDrawShape::updateStart() { return boundOfShape(); }

// The layer check makes the move happen once: a second call finds the normal layer and just
// answers the bound.
std::optional<QRectF> FActionDrawShape::updateEnd() {
  const FGraphicPtr shape = getGraphic();
  if (!shape) return std::nullopt;
  if (shape->layerKind == FGraphic::kLayerDrawing) {
    // Finished: from the shapes being drawn to the top of the drawing order.
    const auto page = getPage();
    if (page && page->graphicManager) page->graphicManager->removeGraphic(shape);
    // Changed between removal and adding, so the store receives the shape already marked as
    // normal.
    shape->layerKind = FGraphic::kLayerNormal;
    if (page && page->graphicManager) {
      page->graphicManager->addGraphic(shape);
      // Black or white follows the background here as on every peer.
      page->graphicManager->updateAutoColorGraphic(shape, page.get());
    }
  }
  return shape->getBound();
}

std::optional<QRectF> FActionDrawShape::updateDoing() {
  const FGraphicPtr shape = getGraphic();
  if (!shape) return std::nullopt;
  // Must be read before the step below changes the geometry, or the old outline would stay on the
  // screen.
  const QRectF before = shape->getBound();
  underLock([](FActionDrawShape& self) {
    self.applyStoredPoints();
    self.refreshOutline();
  });
  // Both outlines: the old one's pixels go, the new one's come.
  return MathUtils::rectExpandToInclude(before, shape->getBound());
}

std::optional<QRectF> FActionDrawShape::showShape(bool shown) {
  const FGraphicPtr shape = getGraphic();
  if (!shape) return std::nullopt;
  // A redo shows it only if the undo hid it, not when a deletion before the undo did.
  shown ? hidden_.showAgain({shape}, ownStepsAfter()) : hidden_.hide({shape}, ownStepsAfter());
  return shape->getBound();
}

std::optional<QRectF> FActionDrawShape::updateUndo() { return showShape(false); }

std::optional<QRectF> FActionDrawShape::updateRedo() { return showShape(true); }

std::optional<QRectF> FActionDrawShape::updateInvalidate() { return showShape(false); }
