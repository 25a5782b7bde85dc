/*
 * Keeps six normalised vertices as drawn and a second set carried through transformMatrix. Drawing
 * and getBound work from the first set by way of path, while the lasso, segment and eraser tests
 * build their pixels from the second. transformEnd links the two and must run after a matrix
 * change for the tests to follow.
 */
#include "graphic/f_graphic_hexagon.h"

#include <algorithm>

#include "graphic/f_graphic_type.h"
#include "model/math_utils.h"

int FGraphicHexagon::getType() const { return FGraphicType::typeHexagon; }

void FGraphicHexagon::setPathPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF p4,
                                   QPointF p5) {
  points = {p0, p1, p2, p3, p4, p5};
  // Both sets start alike, so the hit tests work for a hexagon that never gets a matrix.
  transformedPoints = points;
}

void FGraphicHexagon::lineTo() {
  const PixelScale s = pixelScale();
  std::vector<QPointF> pixels;
  for (const QPointF& p : points) pixels.push_back(FGraphicShape::toPixels(p, s));
  path = FGraphicShape::polygonPath(pixels);
}

void FGraphicHexagon::onDraw(QPainter& canvas) {
  setStrokeSize(baseStrokeSize);
  lineTo();
  drawOutline(canvas);
}

QRectF FGraphicHexagon::getBound() {
  QRectF b = path.boundingRect();
  double w = strokePaint.strokeWidth;
  if (transformMatrix) {
    b = FGraphicShape::mapRect(*transformMatrix, b);
    w = mapRadius(*transformMatrix, w);
  }
  // The joins are mitred, so a corner reaches past its vertex by more than half the stroke width:
  // about 0.58 of the width at 120 degrees.
  return FGraphicShape::grow(b, 2 * w);
}

void FGraphicHexagon::transformEnd() {
  if (!transformMatrix) return;
  // Reads the drawn vertices and writes only the transformed ones, so repeated calls do not add
  // up.
  FGraphicShape::transformPoints(points, *transformMatrix, pixelScale(), transformedPoints);
}

std::vector<QPointF> FGraphicHexagon::transformedPixels() const {
  const PixelScale s = pixelScale();
  std::vector<QPointF> pixels;
  for (const QPointF& p : transformedPoints) pixels.push_back(FGraphicShape::toPixels(p, s));
  return pixels;
}

bool FGraphicHexagon::intersect(QPointF a, QPointF b) {
  const QPainterPath outline = FGraphicShape::polygonPath(transformedPixels());
  return outline.contains(a) || outline.contains(b);
}

bool FGraphicHexagon::intersectPath(const QPainterPath& lasso) {
  const auto pixels = transformedPixels();
  // One vertex inside the lasso is enough; an edge that merely crosses it is not.
  return std::any_of(pixels.begin(), pixels.end(), [&](QPointF p) { return lasso.contains(p); });
}

bool FGraphicHexagon::isTouchRectIntersectWithLine(const QRectF& rect) {
  const auto p = transformedPixels();
  for (const QPointF& v : p)
    if (MathUtils::rectContains(rect, v)) return true;
  // A fully transparent hexagon is touched at its line only: an eraser lying wholly inside it
  // misses.
  if (shapeType != FShapeTransparentType::fullyTransparent) {
    const QPainterPath outline = FGraphicShape::polygonPath(p);
    for (const QPointF& c :
         {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()})
      if (outline.contains(c)) return true;
  }
  // Catches an edge that passes through the rectangle with both its vertices outside. The modulo
  // joins vertex 5 back to vertex 0.
  for (size_t i = 0; i < p.size(); ++i)
    if (FGraphicShape::crossesRectSidesParametric(p[i], p[(i + 1) % p.size()], rect)) return true;
  return false;
}

std::shared_ptr<FGraphic> FGraphicHexagon::clone() {
  auto copy = std::make_shared<FGraphicHexagon>();
  copy->gid = makeCloneGid();
  // points is public and must still hold six entries here.
  copy->setPathPoint(points[0], points[1], points[2], points[3], points[4], points[5]);
  copy->setStrokeColor(getStrokeColor());
  copy->setStrokeSize(baseStrokeSize);
  copy->setCanvasSize(curWidth, curHeight);
  copy->setTransformMatrix(transformMatrix);
  copy->setRelativeMatrix(relativeMatrix);
  copy->modify(getProps());
  // Has to follow setPathPoint, which overwrites the transformed vertices, and the matrix it
  // applies.
  copy->transformEnd();
  copy->lineTo();
  return copy;
}

Json FGraphicHexagon::getProps() {
  return FGraphicShape::closedShapeProps(FGraphic::getProps(), strokePaint.color, shapeType,
                                         /*alphaBeforeFill=*/true);
}
