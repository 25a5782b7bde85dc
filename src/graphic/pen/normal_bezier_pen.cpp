#include "graphic/pen/normal_bezier_pen.h"

#include <algorithm>
#include <cmath>

QPointF NormalBezierPen::getCenterPoint(QPointF a, QPointF b) {
  return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}

QRectF NormalBezierPen::moveTo(const PenPoint& sample) {
  lastMidPoint.reset();
  const QPointF p = toPixels(sample.point);
  lastPoint = sample.clone();
  lastPoint->point = p;
  // A zero-length segment shows a tap as a dot under the round cap. Qt drops a line to the
  // current point, so the segment gets a step far below a pixel.
  path.moveTo(p);
  path.lineTo(p + QPointF(1e-6 * std::max(1.0, std::abs(p.x())), 0));
  return QRectF(p, QSizeF(0, 0));
}

QRectF NormalBezierPen::lineTo(const PenPoint& sample) {
  if (!lastPoint) return moveTo(sample);
  const QPointF p = toPixels(sample.point);
  QPainterPath piece;
  if (!lastMidPoint) {
    piece.moveTo(lastPoint->point);
    path.moveTo(lastPoint->point);
    const QPointF mid = getCenterPoint(lastPoint->point, p);
    lastMidPoint = PenPoint(sample.eventTime, mid, std::nullopt, 1);
    lastPoint = sample.clone();
    lastPoint->point = p;
    piece.lineTo(mid);
    path.lineTo(mid);
    return piece.boundingRect();
  }
  piece.moveTo(lastMidPoint->point);
  const QPointF mid = getCenterPoint(lastPoint->point, p);
  const QPointF c1 = getCenterPoint(lastMidPoint->point, lastPoint->point);
  const QPointF c2 = getCenterPoint(lastPoint->point, mid);
  piece.cubicTo(c1, c2, mid);
  path.cubicTo(c1, c2, mid);
  lastMidPoint->point = mid;
  lastPoint = sample.clone();
  lastPoint->point = p;
  return piece.boundingRect();
}

void NormalBezierPen::end() {
  if (lastPoint) path.lineTo(lastPoint->point);
}

void NormalBezierPen::endWithPoint(const PenPoint& sample) { path.lineTo(toPixels(sample.point)); }
