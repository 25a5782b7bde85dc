#pragma once

#include <QPointF>
#include <optional>

// A segment through two points, with the crossing tests of the fountain pen.
class Line {
 public:
  Line(QPointF start, QPointF end) : start(start), end(end) {}

  // Where the two infinite lines cross; empty when they are parallel.
  std::optional<QPointF> getCrossPoint(const Line& other) const;
  // The crossing point when it lies strictly between this line's own two points.
  std::optional<QPointF> getCrossOnLine(const Line& other) const;

  QPointF start;
  QPointF end;
};
