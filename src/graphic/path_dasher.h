#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPen>

// Dashes a path by hand: every contour starts with a drawn stretch at its own first point and
// the pattern never carries over to the next contour. Each drawn stretch is painted on its own.
class PathDasher {
 public:
  // A pattern that cannot advance (a length that is not positive or not finite, as with a size
  // ratio of 0), or one that would cut the path into an absurd number of pieces, paints the path
  // solid instead.
  static void draw(QPainter& canvas, const QPainterPath& path, double dash, double gap,
                   const QPen& pen);

  static constexpr double kMaxPieces = 100000;
};
