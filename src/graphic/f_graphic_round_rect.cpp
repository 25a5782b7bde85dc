/*
 * Keeps the rectangle twice, in rect for the bound and in the drawer for painting, so setRect
 * updates both.
 */
#include "graphic/f_graphic_round_rect.h"

#include "graphic/f_graphic_type.h"

int FGraphicRoundRect::getType() const { return FGraphicType::typeRoundRect; }

void FGraphicRoundRect::setRect(const QRectF& r) {
  rect = r;
  rectDrawer.rect = r;
}

void FGraphicRoundRect::onDraw(QPainter& canvas) { rectDrawer.draw(canvas); }

QRectF FGraphicRoundRect::getBound() { return rect.value_or(QRectF()); }
