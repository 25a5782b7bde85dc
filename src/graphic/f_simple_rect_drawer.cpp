/*
 * Fills the rectangle without an outline, between save and restore so the painter's settings
 * survive.
 */
#include "graphic/f_simple_rect_drawer.h"

void FSimpleRectDrawer::draw(QPainter& canvas) const {
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(paint.color);
  canvas.drawRoundedRect(rect, kCornerRadius, kCornerRadius);
  canvas.restore();
}
