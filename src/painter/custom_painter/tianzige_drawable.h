#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// Five rows of eleven squares, each with a dashed centre cross, for practising characters.
class TianzigeDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<TianzigeDrawable>(*this);
  }
  static constexpr int kColumns = 11;
  static constexpr int kRows = 5;

  TianzigeDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  // Squares and crosses alike.
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  QPen solidPaint;
  QPen dashPaint;
};
