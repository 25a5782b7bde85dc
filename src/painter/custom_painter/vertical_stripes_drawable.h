#pragma once

#include <memory>

#include "painter/custom_painter/line_pattern_drawable.h"

// Twenty-one lines splitting the width in twenty-two, on the light colour.
class VerticalStripesDrawable : public LinePatternDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<VerticalStripesDrawable>(*this);
  }
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
