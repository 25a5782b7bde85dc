#pragma once

#include <memory>

#include "painter/custom_painter/line_pattern_drawable.h"

// Square grid of at least 18 columns and 8 rows on the light colour.
class GridDrawable : public LinePatternDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<GridDrawable>(*this);
  }
  static constexpr int kColumns = 18;
  static constexpr int kRows = 8;

  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
