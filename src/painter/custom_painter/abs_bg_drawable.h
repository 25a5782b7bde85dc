#pragma once

#include <QPen>

#include "painter/custom_painter/f_page_bg_drawable.h"

// Base of the pattern backgrounds: the shared fills and paints.
class AbsBgDrawable : public FPageBgDrawable {
 public:
  void snapShot(QPainter& canvas, QSizeF size) override { draw(canvas, size); }

  // Anti-aliased stroke paint with flat ends.
  static QPen makeLinePen(const QColor& color, double width);
  // Line width of the patterns: 2 at the shared canvas scale, taken when a pattern is made.
  static double defaultLineWidth();

 protected:
  // Plain and dot backgrounds: clears the whole canvas, then (outside the infinite canvas)
  // replaces (0, 0, w, h) with the background colour, alpha included.
  void clearingFill(QPainter& canvas, QSizeF size) const;
  // Every other pattern: the background colour replaces the whole canvas.
  void opaqueFill(QPainter& canvas) const;
  // Squares of side min(w / columns, h / rows) from the top-left corner, lines at both ends.
  static void drawSquareGrid(QPainter& canvas, QSizeF size, int columns, int rows, const QPen& pen);
};
