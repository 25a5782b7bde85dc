#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// A 46-column grid centred across the width, with X and Y axes through its middle.
class CoordinateGridDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<CoordinateGridDrawable>(*this);
  }
  static constexpr int kColumns = 46;

  CoordinateGridDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
  // The axis colour; the grid lines keep their faint black.
  QColor getLineColor() const override { return axisColor; }
  void setLineColor(const QColor& color);

  QColor gridColor;
  QColor axisColor;
  double lineWidth;
  int rowCount = 0;
  QPen gridPaint;
  QPen axisPaint;

 private:
  void drawArrow(QPainter& canvas, double a, double b, bool horizontal) const;
};
