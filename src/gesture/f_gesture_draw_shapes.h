#pragma once

#include "action/f_action_draw_shapes.h"
#include "gesture/f_gesture_draw_shape_base.h"
#include "graphic/pen/line_type.h"

// The ten shape tools' gestures: each names its action (and thereby its graphic and, through its
// row in graphic/f_shape_kinds.h, the graphic's type), the properties it writes and its minimum
// size (in drawer pixels).

// Moves send {"end"}; every move counts.
inline constexpr FGestureDrawShape::Kind kSegmentGestureKind{};
// Moves send {"start", "end"}; every move counts.
inline constexpr FGestureDrawShape::Kind kSpanGestureKind{.movesCarryStart = true};
// Moves send {"end"}; the first move only arms; events are logged.
inline constexpr FGestureDrawShape::Kind kArmedGestureKind{.firstMoveArms = true,
                                                           .logsEvents = true};
// As armed, but only the down pointer's moves count, and nothing is logged.
inline constexpr FGestureDrawShape::Kind kTriangleGestureKind{.firstMoveArms = true,
                                                              .downPointerOnly = true};

// Discarded below 15 pixels of length.
class FGestureDrawLine : public FGestureDrawShapeOf<FActionDrawLine> {
 public:
  FGestureDrawLine() : FGestureDrawShapeOf(kSegmentGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded when shorter than its heads need.
class FGestureDrawArrowLine : public FGestureDrawShapeOf<FActionDrawArrowLine> {
 public:
  FGestureDrawArrowLine() : FGestureDrawShapeOf(kSegmentGestureKind) {}

  LineType lineType = LineType::LINE;  // the arrow kind, set by the tool commands
  void setLineType(LineType type) override { lineType = type; }

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a side below 10 or a perimeter below 40.
class FGestureDrawParallelogram : public FGestureDrawShapeOf<FActionDrawParallelogram> {
 public:
  FGestureDrawParallelogram() : FGestureDrawShapeOf(kSpanGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a width or height below 10.
class FGestureDrawCapsule : public FGestureDrawShapeOf<FActionDrawCapsule> {
 public:
  FGestureDrawCapsule() : FGestureDrawShapeOf(kSpanGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a side below 10 or a perimeter below 40.
class FGestureDrawRhombus : public FGestureDrawShapeOf<FActionDrawRhombus> {
 public:
  FGestureDrawRhombus() : FGestureDrawShapeOf(kSpanGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a side below 10 or a perimeter below 60.
class FGestureDrawHexagon : public FGestureDrawShapeOf<FActionDrawHexagon> {
 public:
  FGestureDrawHexagon() : FGestureDrawShapeOf(kSpanGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a radius below 10.
class FGestureDrawCircle : public FGestureDrawShapeOf<FActionDrawCircle> {
 public:
  FGestureDrawCircle() : FGestureDrawShapeOf(kArmedGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a perimeter below 30, both coordinates scaled by the drawer width.
class FGestureDrawTriangle : public FGestureDrawShapeOf<FActionDrawTriangle> {
 public:
  FGestureDrawTriangle() : FGestureDrawShapeOf(kTriangleGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a perimeter below 40.
class FGestureDrawRect : public FGestureDrawShapeOf<FActionDrawRect> {
 public:
  FGestureDrawRect() : FGestureDrawShapeOf(kArmedGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};

// Discarded with a perimeter below 50, both coordinates scaled by the drawer width.
class FGestureDrawPentagon : public FGestureDrawShapeOf<FActionDrawPentagon> {
 public:
  FGestureDrawPentagon() : FGestureDrawShapeOf(kArmedGestureKind) {}

 protected:
  void writeProps() override;
  bool isTooSmall(QPointF s, QPointF e, FGraphic& shape) const override;
};
