/*
 * Draws a circle from a normalised centre and radius and keeps a transformed copy of the three
 * values for the hit tests. setCircle writes both sets; transformEnd derives the second from the
 * first, so calling it again does not add up transforms. path is a pixel outline of the
 * untransformed circle, and getBound is right only after it has been rebuilt.
 */
#include "graphic/f_graphic_circle.h"

#include <algorithm>

#include "graphic/f_graphic_type.h"
#include "model/math_utils.h"

int FGraphicCircle::getType() const { return FGraphicType::typeCircle; }

void FGraphicCircle::setCircle(double r, double cx, double cy) {
  radius = r;
  centerX = cx;
  centerY = cy;
  transformedRadius = r;
  transformedCenterX = cx;
  transformedCenterY = cy;
}

void FGraphicCircle::updateDrawingCoordinates() {
  const PixelScale s = pixelScale();
  // With scales 1000 and 500 a radius of 0.1 becomes 50 pixels both ways, while the centre uses
  // each axis's own scale.
  const double r = radius * std::min(s.sx, s.sy);
  path = QPainterPath();
  path.setFillRule(Qt::WindingFill);
  path.addEllipse(QPointF(centerX * s.sx, centerY * s.sy), r, r);
}

void FGraphicCircle::onDraw(QPainter& canvas) {
  setStrokeSize(baseStrokeSize);  // follows the size ratio of the moment, as the lines do
  updateDrawingCoordinates();
  drawOutline(canvas);
}

QRectF FGraphicCircle::getBound() {
  const QRectF b = path.boundingRect();
  const double w = strokePaint.strokeWidth;
  if (!transformMatrix) return FGraphicShape::grow(b, w);
  return FGraphicShape::grow(FGraphicShape::mapRect(*transformMatrix, b),
                             FGraphicShape::meanMappedWidth(*transformMatrix, w));
}

void FGraphicCircle::transformEnd() {
  if (!transformMatrix) return;
  const PixelScale s = pixelScale();
  const double m = std::min(s.sx, s.sy);
  if (m == 0 || s.sx == 0 || s.sy == 0) return;  // nothing to normalise by
  // The radius must go out and come back by the same factor m. With scales 1000 and 500, 0.1 goes
  // in as 50 pixels, and a mapped radius of 100 is stored as 0.2.
  transformedRadius = mapRadius(*transformMatrix, radius * m) / m;
  const QPointF c = transformMatrix->map(QPointF(centerX * s.sx, centerY * s.sy));
  transformedCenterX = c.x() / s.sx;
  transformedCenterY = c.y() / s.sy;
}

bool FGraphicCircle::intersect(QPointF a, QPointF b) {
  const PixelScale s = pixelScale();
  const double cx = transformedCenterX * s.sx, cy = transformedCenterY * s.sy;
  const double r = transformedRadius * std::min(s.sx, s.sy);
  return MathUtils::isPointInCircle(a, cx, cy, r) || MathUtils::isPointInCircle(b, cx, cy, r);
}

bool FGraphicCircle::intersectPath(const QPainterPath& lasso) {
  const PixelScale s = pixelScale();
  // The centre alone decides: a lasso round part of the rim does not select the circle.
  return lasso.contains(QPointF(transformedCenterX * s.sx, transformedCenterY * s.sy));
}

bool FGraphicCircle::intersectRegion(const QRectF& rect) {
  const PixelScale s = pixelScale();
  const double r = transformedRadius * std::min(s.sx, s.sy);
  // Built anew from the transformed values, because path holds the circle before its matrix.
  QPainterPath outline;
  outline.setFillRule(Qt::WindingFill);
  outline.addEllipse(QPointF(transformedCenterX * s.sx, transformedCenterY * s.sy), r, r);
  return FGraphicShape::cornerCountHits(countRectCornersInPath(rect, outline), shapeType);
}

std::shared_ptr<FGraphic> FGraphicCircle::clone() {
  auto copy = std::make_shared<FGraphicCircle>();
  copy->gid = makeCloneGid();
  copy->setCircle(radius, centerX, centerY);
  copy->setStrokeColor(getStrokeColor());
  copy->setStrokeSize(baseStrokeSize);
  copy->setCanvasSize(curWidth, curHeight);
  // Copied as they are: a circle without a matrix gives a copy without one.
  copy->transformMatrix = transformMatrix;
  copy->relativeMatrix = relativeMatrix;
  copy->modify(getProps());
  // Runs after the matrix is in place, as setCircle reset the transformed values to the plain
  // ones.
  copy->transformEnd();
  copy->updateDrawingCoordinates();
  return copy;
}
