/*
 * Solves for the crossing of two infinite lines, then narrows it to one segment.
 */
#include "graphic/pen/line.h"

std::optional<QPointF> Line::getCrossPoint(const Line& other) const {
  const QPointF p1 = start, p2 = end, p3 = other.start, p4 = other.end;
  const double d = (p2.y() - p1.y()) * (p4.x() - p3.x()) - (p2.x() - p1.x()) * (p4.y() - p3.y());
  if (d == 0) return std::nullopt;
  const double n = (p1.x() - p3.x()) * (p2.y() - p1.y()) - (p1.y() - p3.y()) * (p2.x() - p1.x());
  // n / d is the fraction of the way from p3 to p4.
  return QPointF(p3.x() + (p4.x() - p3.x()) * n / d, p3.y() + (p4.y() - p3.y()) * n / d);
}

std::optional<QPointF> Line::getCrossOnLine(const Line& other) const {
  const auto c = getCrossPoint(other);
  if (!c) return std::nullopt;
  // Negative only when the crossing separates the two ends; exactly at an end it is 0, giving no
  // result.
  const double dot =
      (start.x() - c->x()) * (end.x() - c->x()) + (start.y() - c->y()) * (end.y() - c->y());
  if (dot < 0) return c;
  return std::nullopt;
}
