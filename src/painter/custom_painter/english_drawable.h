#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// Six groups of four ruled lines for handwriting in Latin letters, on white.
class EnglishDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<EnglishDrawable>(*this);
  }
  EnglishDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  // Moves every group up by this fraction of the height.
  double verticalShift = -0.02;
  QPen linePaint;
};
