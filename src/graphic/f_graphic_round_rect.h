#pragma once

#include <QRectF>
#include <memory>
#include <optional>

#include "graphic/f_graphic.h"
#include "graphic/f_simple_rect_drawer.h"

// The eraser's outline that follows the pointer; owned by the eraser action, never stored.
class FGraphicRoundRect : public FGraphic {
 public:
  int getType() const override;
  void setRect(const QRectF& r);
  void onDraw(QPainter& canvas) override;
  // The zero rectangle until a rectangle is set.
  QRectF getBound() override;

  std::optional<QRectF> rect;
  FSimpleRectDrawer rectDrawer;
};

using FGraphicRoundRectPtr = std::shared_ptr<FGraphicRoundRect>;
