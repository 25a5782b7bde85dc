#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// Twenty-one lines splitting the width in twenty-two, on the light colour.
class VerticalStripesDrawable : public AbsBgDrawable {
 public:
  VerticalStripesDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen linePaint;
};
