#pragma once

#include <QPointF>
#include <memory>

#include "graphic/f_graphic_polygon.h"

// Four vertices: the rect, rhombus and parallelogram tools all make this one class.
class FGraphicQuadrilateral : public FGraphicPolygon {
 public:
  FGraphicQuadrilateral() : FGraphicPolygon(4, 2) {}

  int getType() const override;
  void setQuadrilateralPoint(QPointF a, QPointF b, QPointF c, QPointF d);
  std::shared_ptr<FGraphic> clone() override;
};
