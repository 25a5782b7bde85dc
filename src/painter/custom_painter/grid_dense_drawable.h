#pragma once

#include "painter/custom_painter/line_pattern_drawable.h"

// Finer square grid (24 x 12) on the light colour.
class GridDenseDrawable : public LinePatternDrawable {
 public:
  static constexpr int kColumns = 24;
  static constexpr int kRows = 12;

  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
