/*
 * Fills the page first, then rules the grid over it with the inherited pen.
 */
#include "painter/custom_painter/grid_drawable.h"

#include "model/wb_bg_type.h"

void GridDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  drawSquareGrid(canvas, size, kColumns, kRows, linePaint);
}

int GridDrawable::getType() const { return WBBgType::grid; }
