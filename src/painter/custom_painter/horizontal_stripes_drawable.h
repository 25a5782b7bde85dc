#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// Eleven ruled lines splitting the height in twelve, on the light colour.
class HorizontalStripesDrawable : public AbsBgDrawable {
 public:
  HorizontalStripesDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen linePaint;
};
