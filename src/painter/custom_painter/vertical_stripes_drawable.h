#pragma once

#include "painter/custom_painter/line_pattern_drawable.h"

// Twenty-one lines splitting the width in twenty-two, on the light colour.
class VerticalStripesDrawable : public LinePatternDrawable {
 public:
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
