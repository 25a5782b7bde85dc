#pragma once

#include <QPointF>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "action/f_action_select.h"
#include "action/f_action_transform_graphic.h"
#include "gesture/f_gesture.h"
#include "model/matrix4.h"

class FGestureSelect;

// Told of the select tool's selection: made, gone, a transform step, a transform drag ended.
class FGestureSelectListener {
 public:
  virtual ~FGestureSelectListener() = default;
  virtual void onSelected(const FActionSelectPtr& action, FGestureSelect* gesture) = 0;
  virtual void onUnSelect(const FActionSelectPtr& action) = 0;
  virtual void onHide(const FActionSelectPtr& action) = 0;
  virtual void onShow(const FActionSelectPtr& action) = 0;
};

// Presses, moves and ups while a selection exists: a press on the frame opens a transform.
class FSelectedTouchProcess {
 public:
  explicit FSelectedTouchProcess(FGestureSelect* parent) : parent(parent) {}

  bool onTouchDown(const FPointerEvent& event);
  bool onTouchMove(const FPointerEvent& event);
  bool onTouchUp();
  // An open transform ends with what it has so far.
  void stop();
  void initPoints();
  // step := T(a) * S(sx, sy) * T(-a), logged with the mode text.
  void _postScale(const char* mode, double sx, double sy, double ax, double ay);

  FGestureSelect* parent;  // the owner
  FActionTransformGraphicPtr transformAction;
  std::map<int, QPointF> previousPositions;
  Matrix4 stepMatrix;
  int downPointer = -1;
  int hitCode = -1;

 private:
  void rotateStep(QPointF p);
  void scaleStep(QPointF p, QPointF q);
};

// Draws the lasso when no selection takes the press.
class FUnSelectedTouchProcess {
 public:
  explicit FUnSelectedTouchProcess(FGestureSelect* parent) : parent(parent) {}

  bool onTouchDown(const FPointerEvent& event);
  bool onTouchMove(const FPointerEvent& event);
  bool onTouchUp();
  void stop() {}

  FGestureSelect* parent;  // the owner
  int lassoPointer = -1;
};

// The select tool: a lasso picks graphics, which then get a frame; a drag on the frame moves,
// scales or rotates them. Positions are board pixels (view position minus the centring offsets).
class FGestureSelect : public FGesture {
 public:
  static constexpr double kMinFrameSide = 10;

  explicit FGestureSelect(QObject* viewContext = nullptr);

  bool onTouchEvent(const FPointerEvent& event, QObject* context) override;
  void stop() override;

  void unSelectedAll();
  void selectedGraphics();
  void updateSelectedGraphics();
  void endAction();
  void startAction();
  void onAction();
  // The signed angle turning a - c onto b - c, positive from the x axis towards the y axis.
  static double getRotateAngle(QPointF a, QPointF b, QPointF c);

  void addListener(FGestureSelectListener* listener);
  void removeListener(FGestureSelectListener* listener);

  double circleLength = 30.0;
  double circleRadius = 5.0;
  FActionSelectPtr selectAction;
  FSelectedTouchProcess selectedTouchProcess{this};
  FUnSelectedTouchProcess unSelectedTouchProcess{this};
  // Non-owning: the selection controller outlives the gestures it listens to.
  std::vector<FGestureSelectListener*> listeners;
  std::map<int, QPointF> pointerPositions;
  std::set<int> activePointers;

 private:
  bool onTouchDown(const FPointerEvent& event);
  bool onTouchMove(const FPointerEvent& event);
  bool onTouchUp();
  template <typename F>
  void notify(F&& f) {
    const auto copy = listeners;
    for (auto* l : copy) f(*l);
  }
};

using FGestureSelectPtr = std::shared_ptr<FGestureSelect>;
