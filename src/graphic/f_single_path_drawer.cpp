/*
 * Draws a path by one of two routes: the own rasterisers are tried first, and Qt's painter takes
 * over when they decline. The paint decides first, then the rasteriser judges the painter.
 */
#include "graphic/f_single_path_drawer.h"

#include <QPen>

#include "painter/custom_painter/f_outline_fill_rasterizer.h"
#include "painter/custom_painter/f_round_stroke_rasterizer.h"

void FSinglePathDrawer::draw(QPainter& canvas) const {
  if (!path) return;
  if (!drawItself(canvas)) drawWithQt(canvas);
}

// Pen strokes, the bulk of a page, skip Qt's stroker and path fill where they can: the normal
// pen's round stroke, the fountain pen's outline.
bool FSinglePathDrawer::ownStroke() const {
  // The miter limit plays no part here, since round joins have none.
  return paint.style == Paint::Style::stroke && paint.cap == Qt::RoundCap &&
         paint.join == Qt::RoundJoin;
}

// Repeats the tests of drawItself without drawing, so a condition changed in one must change in
// the other.
bool FSinglePathDrawer::drawsItself(const QPainter& canvas) const {
  if (!paint.antiAlias || paint.blendMode != QPainter::CompositionMode_SourceOver) return false;
  if (ownStroke()) return FRoundStrokeRasterizer::accepts(canvas, paint.strokeWidth);
  return paint.style == Paint::Style::fill && FOutlineFillRasterizer::accepts(canvas);
}

bool FSinglePathDrawer::drawItself(QPainter& canvas) const {
  // Having no path counts as done: true tells the caller that no fallback is needed.
  if (!path) return true;
  if (!paint.antiAlias || paint.blendMode != QPainter::CompositionMode_SourceOver) return false;
  if (ownStroke())
    return FRoundStrokeRasterizer::draw(canvas, *path, paint.strokeWidth, paint.color);
  // A stroke with other caps or joins ends here as false and is left to Qt.
  return paint.style == Paint::Style::fill &&
         FOutlineFillRasterizer::fill(canvas, *path, paint.color);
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
