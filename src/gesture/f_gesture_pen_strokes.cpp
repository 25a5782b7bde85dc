/*
 * Turns pointer events into free-hand strokes, with one open draw-trace action for each pointer. A
 * press builds a trace graphic with the tool's pen settings and starts an action on it, moves feed
 * samples to that action, and the up takes it off the list and ends it. When a sample would make a
 * stroke outgrow its limit, that stroke is ended and another with the same look carries on from
 * its last point. The shared state is openStrokes, which an action leaves just before it is ended.
 */
#include "gesture/f_gesture_pen_strokes.h"

#include <QDebug>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "graphic/pen/pen_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"

bool FGesturePenStrokes::onTouchEvent(const FPointerEvent& event, QObject*) {
  switch (event.kind) {
    case FPointerEvent::Kind::down:
      handlePointerDown(event);
      break;
    case FPointerEvent::Kind::move:
      handlePointerMove(event);
      break;
    case FPointerEvent::Kind::up:
      handlePointerUp(event);
      break;
  }
  return true;
}

PenPoint FGesturePenStrokes::penPointOf(const FPointerEvent& event) {
  // The stroke holds its samples as its peers will read them, so that it is drawn alike there.
  return PenPoint(event.timeStamp / 1000, normalisedPoint(event.position), event.pressure, 1)
      .asSent();
}

// Gives null for a pointer without an open stroke, for instance one whose press was ignored for
// lack of a page.
std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::strokeOf(int pointer) const {
  for (const auto& [id, action] : openStrokes) {
    if (id == pointer) return action;
  }
  return nullptr;
}

std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::takeStroke(int pointer) {
  for (auto it = openStrokes.begin(); it != openStrokes.end(); ++it) {
    if (it->first == pointer) {
      // Copied out before the erase, which destroys the list's own pointer. The remaining strokes
      // keep their press order.
      auto action = it->second;
      openStrokes.erase(it);
      return action;
    }
  }
  return nullptr;
}

void FGesturePenStrokes::handlePointerDown(const FPointerEvent& event) {
  if (!page) {
    qDebug().noquote() << "pen gesture: no page, pointer down ignored";
    return;
  }
  // A down for a pointer whose stroke is still open (its up was lost): that stroke ends first,
  // so it is neither left open nor overwritten.
  if (auto open = takeStroke(event.pointer)) open->end();

  // A null trace is passed on as it is, because openStroke checks it together with the action.
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  if (trace) configurePenAttributes(*trace, event);
  openStroke(event.pointer, trace, penPointOf(event), normalisedPoint(event.position));
}

std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::openStroke(
    int pointer, const std::shared_ptr<FGraphicTrace>& trace, const PenPoint& sample,
    QPointF labelStart) {
  auto action =
      std::dynamic_pointer_cast<FActionDrawTrace>(FActionAppGenerator::generateActionWithUserInfo(
          page, FActionType::action_normal_trace, userInfo ? userInfo->clone() : nullptr));
  if (!action || !trace) {
    qDebug().noquote() << "pen gesture: no trace action or graphic";
    return nullptr;
  }
  trace->userInfo = userInfo ? userInfo->clone() : nullptr;
  const auto& g = GlobalDataManager::instance();
  trace->setCanvasSize(g.screenWidth, g.screenHeight);
  trace->layerKind = FGraphic::kLayerDrawing;
  // The index is addGraphic's result less one, so a result of 5 gives 4; -1 marks a trace that no
  // manager holds.
  trace->index = page->graphicManager ? page->graphicManager->addGraphic(trace) - 1 : -1;
  action->traceGraphic = trace;
  trace->setNameLabelStartPointF(labelStart.x(), labelStart.y());
  // Appending keeps the list in press order, and only a non-null action gets this far, which
  // endOpenStrokes relies on.
  openStrokes.emplace_back(pointer, action);
  action->start(sample);
  return action;
}

std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::continueStroke(int pointer) {
  const auto done = takeStroke(pointer);
  if (!done || !done->traceGraphic || done->traceGraphic->points.empty() || !page) return done;
  const FGraphicTrace& old = *done->traceGraphic;
  // Copied by value while the old stroke is still open, because end() runs on it before this
  // sample is used again.
  const PenPoint from = old.points.vector().back();
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  if (trace) {
    // The look the stroke took at its press, whatever the tool says by now.
    trace->setPen(old.penType());
    trace->setPenColor(old.getPenColor());
    trace->setPenSize(old.penSize);
    trace->modify(Json{{"alpha", old.alpha}});
  }
  done->end();
  // The old stroke's last sample becomes the new one's first, so the two join without a gap. Its
  // point is already normalised and can serve as the label position too.
  auto next = openStroke(pointer, trace, from, from.point);
  // It goes on as the old one would have: the same filter and speed for the next sample.
  if (next) next->lastPoint = done->lastPoint;
  return next;
}

void FGesturePenStrokes::handlePointerMove(const FPointerEvent& event) {
  auto action = strokeOf(event.pointer);
  if (!action) return;
  const PenPoint sample = penPointOf(event);
  // Checked before the sample is added, so the sample that no longer fits goes to the following
  // stroke. That stroke can be null if it could not be created.
  if (action->outgrowsWith(sample)) action = continueStroke(event.pointer);
  if (action) action->doing(sample);
}

void FGesturePenStrokes::handlePointerUp(const FPointerEvent& event) {
  // The release position becomes the last sample. A repeated up finds no stroke and does nothing.
  if (auto action = takeStroke(event.pointer)) action->end(penPointOf(event));
}

void FGesturePenStrokes::configurePenAttributes(FGraphicTrace& trace, const FPointerEvent& event) {
  // A stylus reporting 0.4 gets the PRESSURES pen whatever kind the tool has chosen, while one
  // reporting 1.0 keeps penType. Only the pressure at the press decides this.
  const bool lightStylus = event.device == FPointerDevice::stylus && event.pressure < 1.0;
  trace.setPen(lightStylus ? PenType(PenType::PRESSURES) : PenType::fromInt(penType));
  trace.setPenColor(color);
  trace.setPenSize(size);
  // props is a member that outlives the stroke: alpha is overwritten at each press, and other keys
  // in it reach every new trace as well.
  props["alpha"] = alpha;
  trace.modify(props);
}

void FGesturePenStrokes::drawOnOn(const std::shared_ptr<FPage>& to) {
  for (const auto& [id, action] : openStrokes)
    if (action) action->drawOnOn(to);
}

void FGesturePenStrokes::endOpenStrokes() {
  // Taken out first: ending a stroke must not find itself still listed.
  auto strokes = std::move(openStrokes);
  openStrokes.clear();
  for (const auto& [id, action] : strokes) action->end();
}
