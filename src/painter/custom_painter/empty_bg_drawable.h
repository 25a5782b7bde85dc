#pragma once

#include "painter/custom_painter/abs_bg_drawable.h"

// The plain background: one colour (transparent on the infinite canvas).
class EmptyBgDrawable : public AbsBgDrawable {
 public:
  EmptyBgDrawable();
  void draw(QPainter& canvas, QSizeF size) override;
  int getType() const override;
};
