/*
 * Stores four vertices in the order given, which is the order the outline joins them, and clones
 * through the shared copyInto.
 */
#include "graphic/f_graphic_quadrilateral.h"

#include "graphic/f_graphic_type.h"

int FGraphicQuadrilateral::getType() const { return FGraphicType::typeQuadrilateral; }

void FGraphicQuadrilateral::setQuadrilateralPoint(QPointF a, QPointF b, QPointF c, QPointF d) {
  setVertices({a, b, c, d});
}

std::shared_ptr<FGraphic> FGraphicQuadrilateral::clone() {
  auto copy = std::make_shared<FGraphicQuadrilateral>();
  copyInto(*copy);
  return copy;
}
