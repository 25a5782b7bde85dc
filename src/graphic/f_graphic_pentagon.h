/*
 * Fixes the polygon base at five vertices and a bound margin of twice the stroke width on each
 * side.
 */
#pragma once

#include <QPointF>
#include <memory>

#include "graphic/f_graphic_polygon.h"

// The pentagon tool's shape: five vertices.
class FGraphicPentagon : public FGraphicPolygon {
 public:
  FGraphicPentagon() : FGraphicPolygon(5, 2) {}

  int getType() const override;
  void setPentagonPoints(QPointF a, QPointF b, QPointF c, QPointF d, QPointF e);
  std::shared_ptr<FGraphic> clone() override;
};
