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
  return PenPoint(event.timeStamp / 1000, normalisedPoint(event.position), event.pressure, 1);
}

std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::strokeOf(int pointer) const {
  for (const auto& [id, action] : openStrokes) {
    if (id == pointer) return action;
  }
  return nullptr;
}

std::shared_ptr<FActionDrawTrace> FGesturePenStrokes::takeStroke(int pointer) {
  for (auto it = openStrokes.begin(); it != openStrokes.end(); ++it) {
    if (it->first == pointer) {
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

  auto action =
      std::dynamic_pointer_cast<FActionDrawTrace>(FActionAppGenerator::generateActionWithUserInfo(
          page, FActionType::action_normal_trace, userInfo ? userInfo->clone() : nullptr));
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
  if (!action || !trace) {
    qDebug().noquote() << "pen gesture: no trace action or graphic";
    return;
  }
  trace->userInfo = userInfo ? userInfo->clone() : nullptr;
  configurePenAttributes(*trace, event);
  const auto& g = GlobalDataManager::instance();
  trace->setCanvasSize(g.screenWidth, g.screenHeight);
  trace->layerKind = FGraphic::kLayerDrawing;
  trace->index = page->graphicManager ? page->graphicManager->addGraphic(trace) - 1 : -1;
  action->traceGraphic = trace;
  const QPointF p = normalisedPoint(event.position);
  trace->setNameLabelStartPointF(p.x(), p.y());
  openStrokes.emplace_back(event.pointer, action);
  action->start(penPointOf(event));
}

void FGesturePenStrokes::handlePointerMove(const FPointerEvent& event) {
  if (auto action = strokeOf(event.pointer)) action->doing(penPointOf(event));
}

void FGesturePenStrokes::handlePointerUp(const FPointerEvent& event) {
  if (auto action = takeStroke(event.pointer)) action->end(penPointOf(event));
}

void FGesturePenStrokes::configurePenAttributes(FGraphicTrace& trace, const FPointerEvent& event) {
  const bool lightStylus = event.device == FPointerDevice::stylus && event.pressure < 1.0;
  trace.setPen(lightStylus ? PenType(PenType::PRESSURES) : PenType::fromInt(penType));
  trace.setPenColor(color);
  trace.setPenSize(size);
  props["alpha"] = alpha;
  trace.modify(props);
}

void FGesturePenStrokes::endOpenStrokes() {
  // Taken out first: ending a stroke must not find itself still listed.
  auto strokes = std::move(openStrokes);
  openStrokes.clear();
  for (const auto& [id, action] : strokes) action->end();
}
