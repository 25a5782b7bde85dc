#include "painter/custom_painter/grid_dense_drawable.h"

#include "model/color_constants.h"
#include "model/wb_bg_type.h"

GridDenseDrawable::GridDenseDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      linePaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void GridDenseDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  drawSquareGrid(canvas, size, kColumns, kRows, linePaint);
}

int GridDenseDrawable::getType() const { return WBBgType::gridDense; }

void GridDenseDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  linePaint.setColor(color);
}
