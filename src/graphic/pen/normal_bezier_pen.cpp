#include "graphic/pen/normal_bezier_pen.h"

#include <algorithm>
#include <cmath>

QPointF NormalBezierPen::getCenterPoint(QPointF a, QPointF b) {
  return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}

namespace {

// Where a tap's segment ends: a step far below a pixel.
QPointF tapEnd(QPointF p) { return p + QPointF(1e-6 * std::max(1.0, std::abs(p.x())), 0); }

}  // namespace

QRectF NormalBezierPen::moveTo(const PenPoint& sample) {
  lastMidPoint.reset();
  const QPointF p = toPixels(sample.point);
  lastPoint = sample.clone();
  lastPoint->point = p;
  // A zero-length segment shows a tap as a dot under the round cap. Qt drops a line to the
  // current point, so the segment gets a step far below a pixel.
  const QPointF e = tapEnd(p);
  if (!choosing() || takePiece(boundOf({p, e}), p, e, true)) {
    path.moveTo(p);
    path.lineTo(e);
  }
  return QRectF(p, QSizeF(0, 0));
}

QRectF NormalBezierPen::lineTo(const PenPoint& sample) {
  if (!lastPoint) return moveTo(sample);
  const QPointF p = toPixels(sample.point);
  if (!lastMidPoint) {
    const QPointF from = lastPoint->point;
    const QPointF mid = getCenterPoint(from, p);
    lastMidPoint = PenPoint(sample.eventTime, mid, std::nullopt, 1);
    lastPoint = sample.clone();
    lastPoint->point = p;
    if (choosing()) {
      if (takePiece(boundOf({from, mid}), from, mid, true)) {
        path.moveTo(from);
        path.lineTo(mid);
      }
      return QRectF();
    }
    QPainterPath piece;
    piece.moveTo(from);
    path.moveTo(from);
    piece.lineTo(mid);
    path.lineTo(mid);
    return piece.boundingRect();
  }
  const QPointF from = lastMidPoint->point;
  const QPointF mid = getCenterPoint(lastPoint->point, p);
  const QPointF c1 = getCenterPoint(from, lastPoint->point);
  const QPointF c2 = getCenterPoint(lastPoint->point, mid);
  lastMidPoint->point = mid;
  lastPoint = sample.clone();
  lastPoint->point = p;
  if (choosing()) {
    bool afterGap = false;
    if (takePiece(boundOf({from, c1, c2, mid}), from, mid, false, &afterGap)) {
      if (afterGap) path.moveTo(from);
      path.cubicTo(c1, c2, mid);
    }
    return QRectF();
  }
  QPainterPath piece;
  piece.moveTo(from);
  piece.cubicTo(c1, c2, mid);
  path.cubicTo(c1, c2, mid);
  return piece.boundingRect();
}

void NormalBezierPen::end() {
  if (!lastPoint) return;
  if (choosing()) {
    // The stroke's end is where its last piece left it: the last midpoint, or a tap's step.
    const QPointF from = lastMidPoint ? lastMidPoint->point : tapEnd(lastPoint->point);
    bool afterGap = false;
    if (!takePiece(boundOf({from, lastPoint->point}), from, lastPoint->point, false, &afterGap))
      return;
    if (afterGap) path.moveTo(from);
  }
  path.lineTo(lastPoint->point);
}

void NormalBezierPen::endWithPoint(const PenPoint& sample) { path.lineTo(toPixels(sample.point)); }
