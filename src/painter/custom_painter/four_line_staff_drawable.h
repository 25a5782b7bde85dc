#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// Four staves of four lines each, the inner two dashed: handwriting practice on the light colour.
class FourLineStaffDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<FourLineStaffDrawable>(*this);
  }
  FourLineStaffDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  QColor getLineColor() const override { return lineColor; }
  // Solid and dashed lines alike.
  void setLineColor(const QColor& color);

  QColor lineColor;
  double lineWidth;
  double sideMargin;
  QPen solidPaint;
  QPen dashPaint;
};
