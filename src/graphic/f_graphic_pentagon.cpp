/*
 * Hands five corners to setVertices in the order given, and clones by filling a new pentagon
 * through copyInto.
 */
#include "graphic/f_graphic_pentagon.h"

#include "graphic/f_graphic_type.h"

int FGraphicPentagon::getType() const { return FGraphicType::typePentagon; }

void FGraphicPentagon::setPentagonPoints(QPointF a, QPointF b, QPointF c, QPointF d, QPointF e) {
  setVertices({a, b, c, d, e});
}

std::shared_ptr<FGraphic> FGraphicPentagon::clone() {
  auto copy = std::make_shared<FGraphicPentagon>();
  copyInto(*copy);
  return copy;
}
