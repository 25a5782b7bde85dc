#include "graphic/f_single_path_drawer.h"

#include <QPen>

#include "painter/custom_painter/f_round_stroke_rasterizer.h"

void FSinglePathDrawer::draw(QPainter& canvas) const {
  if (!path) return;
  // A pen stroke, the bulk of a page, skips Qt's stroker where it can.
  if (paint.style == Paint::Style::stroke && paint.cap == Qt::RoundCap &&
      paint.join == Qt::RoundJoin && paint.antiAlias &&
      paint.blendMode == QPainter::CompositionMode_SourceOver &&
      FRoundStrokeRasterizer::draw(canvas, *path, paint.strokeWidth, paint.color))
    return;
  drawWithQt(canvas);
}

void FSinglePathDrawer::drawWithQt(QPainter& canvas) const {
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
