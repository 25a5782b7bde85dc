#pragma once

#include <memory>

#include "painter/custom_painter/abs_bg_drawable.h"

// The plain background: one colour (transparent on the infinite canvas).
class EmptyBgDrawable : public AbsBgDrawable {
 public:
  std::shared_ptr<FPageBgDrawable> recordingCopy() const override {
    return std::make_shared<EmptyBgDrawable>(*this);
  }
  EmptyBgDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
