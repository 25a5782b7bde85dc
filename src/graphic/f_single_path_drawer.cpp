#include "graphic/f_single_path_drawer.h"

#include <QPen>

void FSinglePathDrawer::draw(QPainter& canvas) const {
  if (!path) return;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
  canvas.setCompositionMode(paint.blendMode);
  if (paint.style == Paint::Style::fill) {
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(paint.color);
  } else {
    QPen pen(paint.color, paint.strokeWidth, Qt::SolidLine, paint.cap, paint.join);
    pen.setMiterLimit(paint.miterLimit);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
  }
  canvas.drawPath(*path);
  canvas.restore();
}
