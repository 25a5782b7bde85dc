#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <memory>
#include <vector>

#include "graphic/f_graphic.h"

// The eraser's swept area: draws the rectangles swept since its last drawing, then forgets them.
// Owned by the eraser action, never stored.
class FGraphicPathRect : public FGraphic {
 public:
  int getType() const override;
  void onDraw(QPainter& canvas) override;
  // The zero rectangle when no rectangle waits; otherwise the union of those waiting.
  QRectF getBound() override;

  std::vector<QRectF> rects;
  // Fully transparent and drawn behind what is there: the overlay never hides the board.
  QColor color = QColor::fromRgba(0);
  QPainter::CompositionMode blendMode = QPainter::CompositionMode_DestinationOver;
};

using FGraphicPathRectPtr = std::shared_ptr<FGraphicPathRect>;
