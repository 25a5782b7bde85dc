#pragma once

#include <QPointF>
#include <memory>
#include <optional>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_shape_base.h"
#include "action/f_action_manager.h"
#include "gesture/f_gesture_trace.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "model/global_data_manager.h"
#include "model/json_types.h"
#include "page/f_page.h"

// One shape per drag, for every shape tool: down creates the action and its graphic and starts
// it at the press point, moves feed the action, up ends the shape, or discards it (invalidated,
// gone from board and history) when it is below the tool's minimum size. The size is measured
// on the geometry that the press point and the gesture's final point give, not on the graphic,
// which the painter brings up to date only later.
class FGestureDrawShape : public FGestureTrace {
 public:
  // How a tool's gesture feeds its action.
  struct Kind {
    bool movesCarryStart = false;  // moves send {"start", "end"}, else {"end"}
    bool firstMoveArms = false;    // the first move after the down only arms the gesture
    bool downPointerOnly = false;  // only the down pointer's moves count
    bool logsEvents = false;       // every event is logged with the state
  };

  explicit FGestureDrawShape(Kind kind) : kind_(kind) {}

  bool onTouchEvent(const FPointerEvent& event, QObject* context) override;
  // Ends a shape still open, without the size check.
  void start() override;
  // Closes a shape still open as an up does: size check, then end or discard.
  void stop() override;
  // An open shape is sent at the up: after the change that started its page over in the log,
  // so every board keeps it as the drag ends.
  bool drawsOnOverPageChange() const override { return true; }
  void drawOnOn(const std::shared_ptr<FPage>& page) override {
    if (openAction) openAction->drawOnOn(page);
  }

  // True when nothing is left to end: no open shape, or it was too small and is discarded.
  bool checkToInvalidateAction();

  FActionDrawShapePtr openAction;
  Json props = Json::object();
  std::optional<QPointF> startPoint;  // the press point of the open shape
  int state = 0;                      // 1 once armed (tools whose first move arms)
  int downPointer = -1;

 protected:
  // Creates the tool's action and graphic at p, the graphic styled and in the page's store.
  virtual FActionDrawShapePtr createShape(QPointF p) = 0;
  // Whether the shape that a drag from s to e gives is below the tool's minimum.
  virtual bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const = 0;

 private:
  void handleDown(const FPointerEvent& event);
  bool handleMove(const FPointerEvent& event);
  void handleUp(const FPointerEvent& event);
  // The up's steps; a final point of the down pointer extends the drag to it first.
  void closeOpenShape(const std::optional<QPointF>& finalPoint);
  void feed(QPointF p);
  void reset();

  Kind kind_;
  std::optional<QPointF> lastFed_;  // the latest end handed to the action
};

// The part of a tool's gesture that knows its action class A (and thereby its graphic class).
template <typename A>
class FGestureDrawShapeOf : public FGestureDrawShape {
 public:
  using FGestureDrawShape::FGestureDrawShape;

 protected:
  // The tool's look: "alpha", "type" or "lineType" as the tool writes them.
  virtual void writeProps() = 0;

  FActionDrawShapePtr createShape(QPointF p) override {
    auto action = FActionAppGenerator::generateActionAs<A>(page, A::kCodes.actionType,
                                                           userInfo ? userInfo->clone() : nullptr);
    auto shape =
        FGraphicAppGenerator::generateGraphicAs<typename A::Graphic>(shapeGraphicTypeOf<A>());
    if (!action || !shape) {
      // An action without its shape must not stay in the history.
      if (action && page->actionManager) page->actionManager->removeAction(action);
      return nullptr;
    }
    shape->userInfo = userInfo ? userInfo->clone() : nullptr;
    shape->setStrokeColor(color);
    shape->setStrokeSize(size);
    writeProps();
    shape->modify(props);
    const auto& g = GlobalDataManager::instance();
    shape->setCanvasSize(g.screenWidth, g.screenHeight);
    // Kept out of the drawing order until it ends, so that a picture recorded meanwhile does
    // not keep an outline that the drag has already left.
    shape->layerKind = FGraphic::kLayerDrawing;
    if (page->graphicManager) page->graphicManager->addGraphic(shape);
    action->shapeGraphic = shape;
    shape->setNameLabelStartPointF(p.x(), p.y());
    return action;
  }
};
