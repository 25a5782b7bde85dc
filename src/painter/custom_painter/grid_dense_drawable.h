/*
 * Sets the column and row counts that draw hands to the inherited grid routine.
 */
#pragma once

#include <memory>

#include "painter/custom_painter/line_pattern_drawable.h"

// Finer square grid (24 x 12) on the light colour.
class GridDenseDrawable : public LinePatternDrawable {
 public:
  // Colours and pen are copied by value, so later changes here do not reach the copy.
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<GridDenseDrawable>(*this);
  }
  static constexpr int kColumns = 24;
  static constexpr int kRows = 12;

  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
