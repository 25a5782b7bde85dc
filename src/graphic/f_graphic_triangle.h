/*
 * Narrows the general polygon to one kind, with its own type code, corner setter and clone.
 */
#pragma once

#include <QPointF>
#include <memory>

#include "graphic/f_graphic_polygon.h"

// The triangle tool's shape: three vertices.
class FGraphicTriangle : public FGraphicPolygon {
 public:
  FGraphicTriangle() : FGraphicPolygon(3, 2.5) {}

  int getType() const override;
  void setTrianglePoint(QPointF a, QPointF b, QPointF c);
  std::shared_ptr<FGraphic> clone() override;
};
