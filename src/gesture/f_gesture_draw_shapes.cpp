/*
 * Supplies what differs between the shape tools: the properties written into props and the test
 * for a drag too small to keep. Points arrive as fractions of the drawer, so each test rebuilds
 * the geometry through ShapeDragRules and scales it to pixels. The base class calls writeProps
 * while creating the graphic and isTooSmall when the shape closes.
 */
#include "gesture/f_gesture_draw_shapes.h"

#include <algorithm>

#include "action/shape_drag_rules.h"

namespace {

using R = ShapeDragRules;

double drawerW() { return R::drawerSize().width(); }
double drawerH() { return R::drawerSize().height(); }

// Each axis is scaled before measuring, because equal fractions differ in pixels. On a 1000 by 500
// drawer, a drag of 0.01 across and 0.02 down is 10 by 10 pixels, about 14.1 long.
double lengthInPixels(QPointF s, QPointF e) {
  return R::distance(QPointF(s.x() * drawerW(), s.y() * drawerH()),
                     QPointF(e.x() * drawerW(), e.y() * drawerH()));
}

}  // namespace

void FGestureDrawLine::writeProps() { props["alpha"] = alpha; }
bool FGestureDrawLine::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  return R::isBelow(lengthInPixels(s, e), 15);
}

void FGestureDrawArrowLine::writeProps() {
  props["alpha"] = alpha;
  props["lineType"] = lineType.plt();
}
bool FGestureDrawArrowLine::isTooSmall(QPointF s, QPointF e, FGraphic& shape) const {
  const auto* arrow = dynamic_cast<const FGraphicArrowLine*>(&shape);
  // The graphic supplies the minimum length; 20 applies only if it is not an arrow line.
  const double minimum = arrow ? arrow->getMinimumDrawableLength() : 20;
  return R::isBelow(lengthInPixels(s, e), minimum);
}

void FGestureDrawParallelogram::writeProps() { props["type"] = fill.value(); }
bool FGestureDrawParallelogram::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  return R::isBelow(R::parallelogram(s, e), drawerW(), drawerH(), 10, 40);
}

void FGestureDrawCapsule::writeProps() { props["type"] = fill.value(); }
bool FGestureDrawCapsule::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  const QRectF r = R::capsuleRect(s, e);
  // Either dimension alone can discard it: 300 by 8 pixels is too small.
  return R::isBelow(r.width() * drawerW(), 10) || R::isBelow(r.height() * drawerH(), 10);
}

void FGestureDrawRhombus::writeProps() { props["type"] = fill.value(); }
bool FGestureDrawRhombus::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  return R::isBelow(R::rhombus(s, e), drawerW(), drawerH(), 10, 40);
}

void FGestureDrawHexagon::writeProps() { props["type"] = fill.value(); }
bool FGestureDrawHexagon::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  return R::isBelow(R::hexagon(s, e), drawerW(), drawerH(), 10, 60);
}

void FGestureDrawCircle::writeProps() {
  props["alpha"] = alpha;
  props["type"] = fill.value();
}
bool FGestureDrawCircle::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  const ShapeCircle c = R::circle(s, e, R::drawerSize());
  // The radius is scaled by the shorter drawer side: on a 1000 by 500 drawer, 0.01 gives 5 pixels
  // and is discarded, 0.03 gives 15 and stays.
  return R::isBelow(c.radius * std::min(drawerW(), drawerH()), 10);
}

void FGestureDrawTriangle::writeProps() {
  props["alpha"] = alpha;
  props["type"] = fill.value();
}
bool FGestureDrawTriangle::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  // With a side minimum of 0, only the perimeter decides, so a narrow but long triangle is kept.
  return R::isBelow(R::triangle(s, e), drawerW(), drawerW(), 0, 30);
}

void FGestureDrawRect::writeProps() {
  props["alpha"] = alpha;
  props["type"] = fill.value();
}
bool FGestureDrawRect::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  return R::isBelow(R::square(s, e, R::drawerSize()), drawerW(), drawerH(), 0, 40);
}

void FGestureDrawPentagon::writeProps() {
  props["alpha"] = alpha;
  props["type"] = fill.value();
}
bool FGestureDrawPentagon::isTooSmall(QPointF s, QPointF e, FGraphic&) const {
  // Width scales both axes here, so a vertical edge of 0.02 counts as 20 on a 1000 by 500 drawer.
  return R::isBelow(R::pentagon(s, e, R::drawerSize()), drawerW(), drawerW(), 0, 50);
}
