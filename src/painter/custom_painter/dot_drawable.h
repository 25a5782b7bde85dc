#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// Faint dots every 15 pixels on the dark colour: the background of every new page.
class DotDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<DotDrawable>(*this);
  }
  static constexpr double kPitch = 15.0;
  static constexpr double kOffset = 7.5;
  static constexpr double kRadius = 1.0;

  DotDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;

  QColor dotColor;
};
