#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// Base of the patterns ruled in one line colour on the light background (grids and stripes).
class LinePatternDrawable : public AbsBgDrawable {
 public:
  LinePatternDrawable();
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen linePaint;
};
