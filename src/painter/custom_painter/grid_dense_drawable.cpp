/*
 * Fills the page, then rules the dense grid over it with the inherited pen.
 */
#include "painter/custom_painter/grid_dense_drawable.h"

#include "model/wb_bg_type.h"

void GridDenseDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  drawSquareGrid(canvas, size, kColumns, kRows, linePaint);
}

int GridDenseDrawable::getType() const { return WBBgType::gridDense; }
