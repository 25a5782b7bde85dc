#pragma once

#include "painter/custom_painter/line_pattern_drawable.h"

// Eleven ruled lines splitting the height in twelve, on the light colour.
class HorizontalStripesDrawable : public LinePatternDrawable {
 public:
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
