/*
 * Gives the three-cornered polygon its type code, its corner setter and a clone that copyInto
 * fills from this object.
 */
#include "graphic/f_graphic_triangle.h"

#include "graphic/f_graphic_type.h"

int FGraphicTriangle::getType() const { return FGraphicType::typeTriangle; }

void FGraphicTriangle::setTrianglePoint(QPointF a, QPointF b, QPointF c) { setVertices({a, b, c}); }

std::shared_ptr<FGraphic> FGraphicTriangle::clone() {
  auto copy = std::make_shared<FGraphicTriangle>();
  copyInto(*copy);
  return copy;
}
