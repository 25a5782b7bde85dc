#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// Square grid of at least 18 columns and 8 rows on the light colour.
class GridDrawable : public AbsBgDrawable {
 public:
  static constexpr int kColumns = 18;
  static constexpr int kRows = 8;

  GridDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen linePaint;
};
