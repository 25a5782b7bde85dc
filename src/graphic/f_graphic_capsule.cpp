/*
 * Keeps a rounded rectangle in two normalised forms: rect, which is drawn, and transformedRect,
 * which the hit tests read. Drawing scales rect to pixels and caches the outline in path;
 * transformEnd carries rect through transformMatrix into transformedRect. After a matrix change
 * the hit tests answer for the former place until transformEnd has run. getBound measures the
 * cached path, so the outline must be rebuilt first when rect or the canvas size changes.
 */
#include "graphic/f_graphic_capsule.h"

#include <QDebug>
#include <algorithm>

#include "graphic/f_graphic_type.h"

FGraphicCapsule::FGraphicCapsule()
    : FGraphicClosedShape(ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin)) {
  _initialize();
}

void FGraphicCapsule::_initialize() {
  rect = QRectF();
  transformedRect = QRectF();
}

int FGraphicCapsule::getType() const { return FGraphicType::typeCapsuleRect; }

QPainterPath FGraphicCapsule::roundedRectPath(const QRectF& r) const {
  const PixelScale s = pixelScale();
  const double left = r.left() * s.sx, top = r.top() * s.sy;
  const double width = (r.right() - r.left()) * s.sx, height = (r.bottom() - r.top()) * s.sy;
  // A 200 x 100 pixel rectangle gets a corner radius of 20.
  const double rho = 0.2 * std::min(width, height);
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addRoundedRect(QRectF(left, top, width, height), rho, rho);
  return p;
}

void FGraphicCapsule::setCapsuleRect(const QRectF& r) {
  rect = r;
  transformedRect = r;
  updateDrawCapsule();
}

void FGraphicCapsule::updateDrawCapsule() { path = roundedRectPath(rect); }

void FGraphicCapsule::onDraw(QPainter& canvas) {
  setStrokeSize(baseStrokeSize);
  updateDrawCapsule();
  drawOutline(canvas);
}

QRectF FGraphicCapsule::getBound() {
  QRectF b = path.boundingRect();
  double w = strokePaint.strokeWidth;
  // path holds the outline before the transform, so the matrix is applied here to the box and the
  // stroke width alike.
  if (transformMatrix) {
    b = FGraphicShape::mapRect(*transformMatrix, b);
    w = mapRadius(*transformMatrix, w);
  }
  return FGraphicShape::grow(b, w);
}

void FGraphicCapsule::transformEnd() {
  if (!transformMatrix) return;
  qDebug().noquote() << "capsule transformEnd, matrix:";
  debugMatrix(*transformMatrix);
  qDebug().noquote() << "capsule transformEnd end";
  const PixelScale s = pixelScale();
  if (s.sx == 0 || s.sy == 0) return;  // nothing to normalise by
  const double left = rect.left() * s.sx, top = rect.top() * s.sy;
  const double right = left + (rect.right() - rect.left()) * s.sx;
  const double bottom = top + (rect.bottom() - rect.top()) * s.sy;
  // The matrix works in pixels, so the rectangle is scaled up before the mapping and divided back
  // after it. With sx 1000 and a shift of 100 pixels, a left edge of 0.1 goes 100, 200, 0.2.
  const QRectF mapped =
      FGraphicShape::mapRect(*transformMatrix, QRectF(QPointF(left, top), QPointF(right, bottom)));
  const double minX = mapped.left() / s.sx, minY = mapped.top() / s.sy;
  transformedRect = QRectF(QPointF(minX, minY),
                           QPointF(minX + mapped.width() / s.sx, minY + mapped.height() / s.sy));
}

QPainterPath FGraphicCapsule::transformedOutline() const {
  return roundedRectPath(transformedRect);
}

bool FGraphicCapsule::intersect(QPointF a, QPointF b) {
  const QPainterPath r = transformedOutline();
  return r.contains(a) || r.contains(b);
}

bool FGraphicCapsule::intersectPath(const QPainterPath& lasso) {
  return !lasso.intersected(transformedOutline()).isEmpty();
}

bool FGraphicCapsule::isTouchRectIntersectWithLine(const QRectF& r) {
  return FGraphicShape::cornerCountHits(countRectCornersInPath(r, transformedOutline()), shapeType);
}

std::shared_ptr<FGraphic> FGraphicCapsule::clone() {
  auto copy = std::make_shared<FGraphicCapsule>();
  copy->gid = makeCloneGid();
  copy->setCapsuleRect(rect);
  copy->setStrokeColor(getStrokeColor());
  copy->setStrokeSize(baseStrokeSize);
  copy->setCanvasSize(curWidth, curHeight);
  copy->setRelativeMatrix(relativeMatrix);
  copy->setTransformMatrix(transformMatrix);
  copy->modify(getProps());
  // Needs the matrix set above, since setCapsuleRect left transformedRect equal to rect. Without a
  // matrix it stays so.
  copy->transformEnd();
  // The outline setCapsuleRect built predates the copied canvas size.
  copy->updateDrawCapsule();
  return copy;
}
