/*
 * Draws a straight arrow between two normalised points as a shaft path and a head path. Each draw
 * first updates colour and stroke width, then rebuilds both paths through lineTo, because the
 * head's size follows the width. The paths use the untransformed points, since draw applies the
 * matrix itself; hit tests and length use transformedPoints, which transformEnd refreshes.
 * getBound reads the paths left by the last lineTo, so that has to run before the bound means
 * anything.
 */
#include "graphic/f_graphic_arrow_line.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"

namespace {

// 30 degrees to each side of the shaft, which makes a solid head an equilateral triangle.
constexpr double kWingAngle = std::numbers::pi / 6;

QPointF dir(double phi) { return {std::cos(phi), std::sin(phi)}; }

// Appends a closed triangle at tip whose wings of length len point back against direction phi.
void addSolidHead(QPainterPath& path, QPointF tip, double phi, double len) {
  path.moveTo(tip);
  path.lineTo(tip - len * dir(phi - kWingAngle));
  path.lineTo(tip - len * dir(phi + kWingAngle));
  path.closeSubpath();
}

}  // namespace

ShapePaint FGraphicArrowLine::headPaintDefault() {
  ShapePaint p = ShapePaint::fill();
  p.cap = Qt::RoundCap;
  p.join = Qt::SvgMiterJoin;
  return p;
}

int FGraphicArrowLine::getType() const { return FGraphicType::typeArrowLine; }

void FGraphicArrowLine::setPathPoint(int index, QPointF p) {
  if (index < 0 || index > 1) return;
  // Sets both copies, so a transform made earlier shows in the second one only after another
  // transformEnd.
  points[index] = p;
  transformedPoints[index] = p;
}

double FGraphicArrowLine::wingLength() const {
  // Thin strokes get a relatively larger head. Width 4 gives 4 * 2.3 * 1.732 = 15.93 pixels, width
  // 10 gives 10 * 2 * 1.732 = 34.64.
  const double w = strokePaint.strokeWidth;
  // Exact widths: 3.0001 is no longer a width of 3.
  double k = 2;
  if (w <= 2)
    k = 3;
  else if (w == 3)
    k = 2.6;
  else if (w == 4)
    k = 2.3;
  else if (w == 5)
    k = 2.1;
  return w * k * std::sqrt(3.0);
}

std::pair<QPointF, QPointF> FGraphicArrowLine::drawnPixels() const {
  const PixelScale s = pixelScale();
  return {FGraphicShape::toPixels(points[0], s), FGraphicShape::toPixels(points[1], s)};
}

std::pair<QPointF, QPointF> FGraphicArrowLine::transformedPixels() const {
  const PixelScale s = pixelScale();
  return {FGraphicShape::toPixels(transformedPoints[0], s),
          FGraphicShape::toPixels(transformedPoints[1], s)};
}

void FGraphicArrowLine::lineTo() {
  switch (lineType) {
    case LineType::SOLID_SINGLE:
      setSolidSingleArrow();
      break;
    case LineType::SOLID_DOUBLE:
      setSolidDoubleArrow();
      break;
    case LineType::HOLLOW_SINGLE:
      setHollowSingleArrow();
      break;
    case LineType::HOLLOW_DOUBLE:
      setHollowDoubleArrow();
      break;
    default:
      qDebug().noquote() << QStringLiteral("错误的箭头类型!!");
      break;
  }
}

void FGraphicArrowLine::setSolidSingleArrow() {
  const auto [p0, p1] = drawnPixels();
  const double len = wingLength();
  // With both points equal atan2 gives 0, so the head points right.
  const double theta = std::atan2(p1.y() - p0.y(), p1.x() - p0.x());
  const QPointF u = dir(theta);
  // Set anew each time, because a hollow type used earlier leaves the style on stroke.
  headPaint.style = ShapePaint::Style::fill;
  linePath = QPainterPath();
  linePath.moveTo(p0);
  // The shaft stops short of the tip so its blunt end does not show there. At width 4 it ends
  // 10.93 pixels before the tip, while the head's base lies 13.80 behind it, so the two overlap.
  linePath.lineTo(p1 - (len - 5) * u);
  headPath = QPainterPath();
  headPath.setFillRule(Qt::WindingFill);
  addSolidHead(headPath, p1, theta, len);
}

void FGraphicArrowLine::setSolidDoubleArrow() {
  const auto [p0, p1] = drawnPixels();
  const double len = wingLength();
  const double theta = std::atan2(p1.y() - p0.y(), p1.x() - p0.x());
  const QPointF u = dir(theta);
  headPaint.style = ShapePaint::Style::fill;
  linePath = QPainterPath();
  linePath.moveTo(p0 + (len - 5) * u);
  linePath.lineTo(p1 - (len - 5) * u);
  headPath = QPainterPath();
  // On a short arrow the two heads can overlap. Both triangles turn the same way, so the winding
  // rule keeps the overlap filled where the odd-even rule would leave a hole.
  headPath.setFillRule(Qt::WindingFill);
  // Half a turn added to the direction makes this head point outwards at the start.
  addSolidHead(headPath, p0, theta + std::numbers::pi, len);
  addSolidHead(headPath, p1, theta, len);
}

void FGraphicArrowLine::setHollowSingleArrow() {
  const auto [p0, p1] = drawnPixels();
  linePath = QPainterPath();
  linePath.moveTo(p0);
  linePath.lineTo(p1);
  headPaint.style = ShapePaint::Style::stroke;
  headPaint.strokeWidth = strokePaint.strokeWidth;
  headPath = QPainterPath();
  drawOpenArrow(p0, p1, headPath, wingLength());
}

void FGraphicArrowLine::setHollowDoubleArrow() {
  const auto [p0, p1] = drawnPixels();
  linePath = QPainterPath();
  linePath.moveTo(p0);
  linePath.lineTo(p1);
  headPath = QPainterPath();
  const double len = wingLength();
  drawOpenArrow(p1, p0, headPath, len);
  drawOpenArrow(p0, p1, headPath, len);
}

void FGraphicArrowLine::drawOpenArrow(QPointF tail, QPointF tip, QPainterPath& path, double len) {
  headPaint.style = ShapePaint::Style::stroke;
  headPaint.strokeWidth = strokePaint.strokeWidth;
  const double phi = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
  // Wing, tip and wing form one open line, so the stroke is joined at the tip and the back stays
  // open.
  path.moveTo(tip - len * dir(phi - kWingAngle));
  path.lineTo(tip);
  path.lineTo(tip - len * dir(phi + kWingAngle));
}

void FGraphicArrowLine::setStrokeSize(double size) {
  FGraphicShape::setStrokeSize(baseStrokeSize, size, {&strokePaint, &headPaint});
}

void FGraphicArrowLine::setStrokeColor(const QColor& c) {
  strokePaint.color = c;
  headPaint.color = c;
}

void FGraphicArrowLine::onDraw(QPainter& canvas) {
  // The alpha field replaces the alpha held in the colour, and the head copies the result so both
  // parts match.
  strokePaint.color.setAlpha(std::clamp(alpha, 0, 255));
  headPaint.color = strokePaint.color;
  // Has to come before lineTo, which takes the wing length from the stroke width.
  setStrokeSize(baseStrokeSize);
  lineTo();
  strokePaint.drawPath(canvas, linePath);
  headPaint.drawPath(canvas, headPath);
}

QRectF FGraphicArrowLine::getBound() {
  QRectF b1 = linePath.boundingRect(), b2 = headPath.boundingRect();
  double w = strokePaint.strokeWidth;
  // The paths hold untransformed pixels, so the boxes and the stroke width are mapped here before
  // the margin is added.
  if (transformMatrix) {
    b1 = FGraphicShape::mapRect(*transformMatrix, b1);
    b2 = FGraphicShape::mapRect(*transformMatrix, b2);
    w = mapRadius(*transformMatrix, w);
  }
  return FGraphicShape::grow(MathUtils::rectExpandToInclude(b1, b2), 2 * w);
}

void FGraphicArrowLine::transformEnd() {
  if (!transformMatrix) return;
  // Starts from the original points each time: the matrix already holds every step, so repeated
  // calls do not add up.
  FGraphicShape::transformPoints(points, *transformMatrix, pixelScale(), transformedPoints);
}

double FGraphicArrowLine::getLineLength() const {
  const auto& g = GlobalDataManager::instance();
  // Uses the transformed points, so scaling counts: a difference of 0.3 by 0.4 on a 1000 by 1000
  // drawer gives 500.
  const double dx = (transformedPoints[1].x() - transformedPoints[0].x()) * g.getDrawerWidth();
  const double dy = (transformedPoints[1].y() - transformedPoints[0].y()) * g.getDrawerHeight();
  return std::sqrt(dx * dx + dy * dy);
}

double FGraphicArrowLine::getMinimumDrawableLength() const {
  // At width 4 a single arrow needs 15.93 + 12 = 27.93 pixels and a double one 47.80.
  const double len = wingLength();
  switch (lineType) {
    case LineType::SOLID_SINGLE:
    case LineType::HOLLOW_SINGLE:
      return len + 3 * strokePaint.strokeWidth;
    case LineType::SOLID_DOUBLE:
    case LineType::HOLLOW_DOUBLE:
      return 3 * len;
    default:
      return 20;
  }
}

bool FGraphicArrowLine::intersect(QPointF a, QPointF b) {
  const auto [q0, q1] = transformedPixels();
  return MathUtils::_intersect3(a, b, q0, q1);
}

bool FGraphicArrowLine::intersectPath(const QPainterPath& lasso) {
  const auto [q0, q1] = transformedPixels();
  // One end inside the lasso is enough; a lasso that only crosses the shaft does not take the
  // arrow.
  return lasso.contains(q0) || lasso.contains(q1);
}

bool FGraphicArrowLine::isTouchRectIntersectWithLine(const QRectF& rect) {
  const auto [q0, q1] = transformedPixels();
  // Needed besides the edge tests, because a line lying wholly inside the rectangle crosses none
  // of its sides.
  if (MathUtils::rectContains(rect, q0) || MathUtils::rectContains(rect, q1)) return true;
  const QPointF lt = rect.topLeft(), rt = rect.topRight(), rb = rect.bottomRight(),
                lb = rect.bottomLeft();
  return _intersectsWithEdge(q0, q1, lt, rt) || _intersectsWithEdge(q0, q1, rt, rb) ||
         _intersectsWithEdge(q0, q1, rb, lb) || _intersectsWithEdge(q0, q1, lb, lt);
}

bool FGraphicArrowLine::_intersectsWithEdge(QPointF p1, QPointF p2, QPointF p3, QPointF p4) const {
  return FGraphicShape::crossesSideParametric(p1, p2, p3, p4);
}

std::shared_ptr<FGraphic> FGraphicArrowLine::clone() {
  auto copy = std::make_shared<FGraphicArrowLine>();
  copy->lineType = lineType;
  copy->gid = makeCloneGid();
  // The order matters: setPathPoint resets the transformed points, so transformEnd follows it,
  // after canvas size and matrix are set. The closing lineTo gives the copy its paths, and so a
  // bound, before its first draw.
  copy->setPathPoint(0, points[0]);
  copy->setPathPoint(1, points[1]);
  copy->setCanvasSize(curWidth, curHeight);
  copy->setStrokeColor(getStrokeColor());
  copy->setStrokeSize(baseStrokeSize);
  copy->setTransformMatrix(transformMatrix);
  copy->setRelativeMatrix(relativeMatrix);
  copy->transformEnd();
  copy->lineTo();
  return copy;
}

Json FGraphicArrowLine::getProps() {
  Json props = FGraphic::getProps();
  props["color"] = FGraphicShape::colorText(strokePaint.color);
  props["alpha"] = alpha;
  props["lineType"] = lineType.plt();
  return props;
}

bool FGraphicArrowLine::modify(const Json& props) {
  // Read everything first: a map with one unreadable value changes nothing.
  std::optional<QColor> color;
  std::optional<int> a;
  if (!FGraphicShape::readColor(props, color) || !FGraphicShape::readAlpha(props, a)) return false;
  // Comes after the other checks because it stores the index as soon as it succeeds.
  if (!FGraphic::modify(props)) return false;
  if (color) setStrokeColor(*color);
  if (const auto it = props.find("lineType"); it != props.end())
    lineType = LineType::fromObject(*it);
  if (a) alpha = *a;
  return true;
}
