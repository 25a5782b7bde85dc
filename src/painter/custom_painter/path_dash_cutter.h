#pragma once

#include <QPainterPath>

// Cuts a path into dashes: the pieces that fall in the drawn stretches of a repeating
// (drawn, skipped) pair, measured along the path from its first point and starting drawn.
class PathDashCutter {
 public:
  // Lengths that cannot make a pattern (not positive, not finite, or so short that a dash would
  // be a fraction of a pixel-thousandth of the path) leave the path whole.
  static QPainterPath dash(const QPainterPath& path, double drawn, double skipped);
};
