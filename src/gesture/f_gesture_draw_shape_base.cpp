/*
 * Runs a shape from press to release: a down creates and starts the action, moves feed it end
 * points, and an up or stop() closes it. openAction marks a shape in progress, and lastFed_ holds
 * the end point by which its size is judged. Both are cleared on closing, so nothing carries into
 * the next drag.
 */
#include "gesture/f_gesture_draw_shape_base.h"

#include <QDebug>

#include "model/log.h"

namespace {
const char* kindName(FPointerEvent::Kind k) {
  switch (k) {
    case FPointerEvent::Kind::down:
      return "down";
    case FPointerEvent::Kind::move:
      return "move";
    case FPointerEvent::Kind::up:
      return "up";
  }
  return "";
}
}  // namespace

bool FGestureDrawShape::onTouchEvent(const FPointerEvent& event, QObject*) {
  if (kind_.logsEvents) {
    qCDebug(wbVerbose).noquote() << "shape gesture:" << kindName(event.kind) << "state:" << state;
  }
  switch (event.kind) {
    case FPointerEvent::Kind::down:
      handleDown(event);
      return true;
    case FPointerEvent::Kind::move:
      return handleMove(event);
    case FPointerEvent::Kind::up:
      handleUp(event);
      return true;
  }
  return true;
}

void FGestureDrawShape::handleDown(const FPointerEvent& event) {
  // A second down while a shape is open closes that shape first, at its last fed point.
  if (openAction) closeOpenShape(std::nullopt);
  if (!page) {
    qDebug().noquote() << "shape gesture: no page, pointer down ignored";
    return;
  }
  const QPointF p = normalisedPoint(event.position);
  FActionDrawShapePtr action = createShape(p);
  if (!action) {
    qDebug().noquote() << "shape gesture: no shape action or graphic";
    return;
  }
  openAction = action;
  startPoint = p;
  // Counts the press as the first end point, so a click without moves measures zero length.
  lastFed_ = p;
  downPointer = event.pointer;
  action->start(FShapePointMap{{"start", p}, {"end", p}});
}

bool FGestureDrawShape::handleMove(const FPointerEvent& event) {
  // Moves of other pointers are taken but ignored, so they can neither arm nor stretch the shape.
  if (kind_.downPointerOnly && event.pointer != downPointer) return true;
  if (!kind_.firstMoveArms) {
    if (!openAction || !startPoint) return false;
    feed(normalisedPoint(event.position));
    return true;
  }
  // The arming move's position is dropped: after a down and moves to A and B, only B is fed.
  if (state == 0) {
    state = 1;
    return true;
  }
  if (openAction) feed(normalisedPoint(event.position));
  return true;
}

void FGestureDrawShape::handleUp(const FPointerEvent& event) {
  // Only the pointer that drew the shape says where it ends.
  std::optional<QPointF> finalPoint;
  if (event.pointer == downPointer) finalPoint = normalisedPoint(event.position);
  closeOpenShape(finalPoint);
}

void FGestureDrawShape::feed(QPointF p) {
  if (!openAction) return;
  lastFed_ = p;
  FShapePointMap payload{{"end", p}};
  if (kind_.movesCarryStart && startPoint) payload["start"] = *startPoint;
  openAction->doing(payload);
}

bool FGestureDrawShape::checkToInvalidateAction() {
  if (!openAction) return true;
  const FGraphicPtr shape = openAction->getGraphic();
  const QPointF s = startPoint.value_or(QPointF());
  const QPointF e = lastFed_.value_or(s);
  // A shape whose graphic is missing is discarded like one that is too small.
  if (shape && !isTooSmall(s, e, *shape)) return false;
  openAction->invalidate();
  openAction.reset();
  return true;
}

void FGestureDrawShape::closeOpenShape(const std::optional<QPointF>& finalPoint) {
  if (openAction && finalPoint && finalPoint != lastFed_) {
    // Measured and drawn alike: the shape reaches the point where the pointer left.
    const std::optional<QPointF> previous = lastFed_;
    // The size check measures to lastFed_, so the release point stands in for it before anything
    // is drawn. For a line pressed at x 0.1, dragged to 0.5 and released at 0.105 on a
    // 1000-pixel-wide drawer, the check sees 5 pixels, below 15, and discards it.
    lastFed_ = finalPoint;
    if (checkToInvalidateAction()) {
      reset();
      return;
    }
    lastFed_ = previous;
    // Fed before end(), so the finished shape includes the release point.
    feed(*finalPoint);
  } else if (checkToInvalidateAction()) {
    reset();
    return;
  }
  openAction->end();
  reset();
}

void FGestureDrawShape::reset() {
  openAction.reset();
  startPoint.reset();
  lastFed_.reset();
  state = 0;
  downPointer = -1;
}

void FGestureDrawShape::start() {
  if (openAction) openAction->end();
  openAction.reset();
  startPoint.reset();
  lastFed_.reset();
  state = 0;
}

// Without an open shape this only resets the state, so repeated calls do no harm.
void FGestureDrawShape::stop() { closeOpenShape(std::nullopt); }
