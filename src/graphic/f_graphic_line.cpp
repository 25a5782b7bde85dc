/*
 * Draws one segment between two normalised points and tests hits against a transformed copy of
 * them. onDraw rebuilds path in pixels from points; transformEnd fills transformedPoints through
 * the matrix, and the length and hit tests read those. Children are drawn with the line and widen
 * its bounds. Colour and alpha are kept apart and meet when the line is drawn.
 */
#include "graphic/f_graphic_line.h"

#include <algorithm>
#include <cmath>

#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"

int FGraphicLine::getType() const { return FGraphicType::typeLine; }

void FGraphicLine::lineTo() {
  const PixelScale s = pixelScale();
  path = QPainterPath();
  path.moveTo(FGraphicShape::toPixels(points[0], s));
  path.lineTo(FGraphicShape::toPixels(points[1], s));
}

void FGraphicLine::onDraw(QPainter& canvas) {
  // alpha replaces whatever alpha the colour carries. It is clamped for painting only: a stored
  // 300 draws as 255, and getProps still writes 300.
  strokePaint.color.setAlpha(std::clamp(alpha, 0, 255));
  setStrokeSize(baseStrokeSize);  // follows the size ratio of the moment
  lineTo();
  strokePaint.drawPath(canvas, path);
  // Children come after the stroke and so lie over it.
  for (const auto& child : children)
    if (child) child->draw(canvas);
}

QRectF FGraphicLine::getBound() {
  QRectF b = path.boundingRect();
  double w = strokePaint.strokeWidth;
  if (transformMatrix) {
    b = FGraphicShape::mapRect(*transformMatrix, b);
    w = FGraphicShape::meanMappedWidth(*transformMatrix, w);
  }
  // Joined after the mapping, so the line's own matrix is not applied to the children's bounds.
  for (const auto& child : children)
    if (child) b = MathUtils::rectExpandToInclude(b, child->getBound());
  return FGraphicShape::grow(b, w);
}

void FGraphicLine::transformEnd() {
  if (!transformMatrix) return;
  FGraphicShape::transformPoints(points, *transformMatrix, pixelScale(), transformedPoints);
}

double FGraphicLine::getLineLength() const {
  const auto& g = GlobalDataManager::instance();
  // Each axis is scaled by its own drawer side before the root is taken. Ends 0.3 and 0.4 apart on
  // a 1000 x 1000 drawer are 500 pixels apart.
  const double dx = (transformedPoints[1].x() - transformedPoints[0].x()) * g.getDrawerWidth();
  const double dy = (transformedPoints[1].y() - transformedPoints[0].y()) * g.getDrawerHeight();
  return std::sqrt(dx * dx + dy * dy);
}

std::pair<QPointF, QPointF> FGraphicLine::transformedPixels() const {
  const PixelScale s = pixelScale();
  return {FGraphicShape::toPixels(transformedPoints[0], s),
          FGraphicShape::toPixels(transformedPoints[1], s)};
}

bool FGraphicLine::intersect(QPointF a, QPointF b) {
  const auto [p0, p1] = transformedPixels();
  return MathUtils::_intersect3(a, b, p0, p1);
}

bool FGraphicLine::intersectPath(const QPainterPath& lasso) {
  const auto [p0, p1] = transformedPixels();
  // One end inside the lasso is enough; a lasso across the middle alone does not select the line.
  return lasso.contains(p0) || lasso.contains(p1);
}

bool FGraphicLine::isTouchRectIntersectWithLine(const QRectF& rect) {
  const auto [p0, p1] = transformedPixels();
  if (MathUtils::rectContains(rect, p0) || MathUtils::rectContains(rect, p1)) return true;
  // Reached with both ends outside, for a line that runs right through the rectangle.
  return FGraphicShape::crossesRectSidesParametric(p0, p1, rect);
}

std::shared_ptr<FGraphic> FGraphicLine::clone() {
  auto copy = std::make_shared<FGraphicLine>();
  copy->gid = makeCloneGid();
  copy->points = {points[0], points[1]};
  // Starts from the untransformed points; transformEnd below replaces them when there is a matrix,
  // and otherwise they stay.
  copy->transformedPoints = {points[0], points[1]};
  copy->setStrokeColor(getStrokeColor());
  copy->setStrokeSize(baseStrokeSize);
  copy->setCanvasSize(curWidth, curHeight);
  copy->setTransformMatrix(transformMatrix);
  copy->setRelativeMatrix(relativeMatrix);
  copy->transformEnd();
  copy->lineTo();
  return copy;
}

Json FGraphicLine::getProps() {
  Json props = FGraphic::getProps();
  props["color"] = FGraphicShape::colorText(strokePaint.color);
  props["alpha"] = alpha;
  return props;
}

bool FGraphicLine::modify(const Json& props) {
  // Read everything first: a map with one unreadable value changes nothing.
  std::optional<QColor> color;
  std::optional<int> a;
  if (!FGraphicShape::readColor(props, color) || !FGraphicShape::readAlpha(props, a)) return false;
  // Stands after the reads and before the writes: if the base class refuses, colour and alpha keep
  // their values.
  if (!FGraphic::modify(props)) return false;
  // An empty optional leaves the present value as it is.
  if (color) strokePaint.color = *color;
  if (a) alpha = *a;
  return true;
}
