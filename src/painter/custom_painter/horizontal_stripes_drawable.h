#pragma once

#include <memory>

#include "painter/custom_painter/line_pattern_drawable.h"

// Eleven ruled lines splitting the height in twelve, on the light colour.
class HorizontalStripesDrawable : public LinePatternDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<HorizontalStripesDrawable>(*this);
  }
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
