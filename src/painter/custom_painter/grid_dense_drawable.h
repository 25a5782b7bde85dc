#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// Finer square grid (24 x 12) on the light colour.
class GridDenseDrawable : public AbsBgDrawable {
 public:
  static constexpr int kColumns = 24;
  static constexpr int kRows = 12;

  GridDenseDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen linePaint;
};
