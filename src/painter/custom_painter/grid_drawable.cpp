#include "painter/custom_painter/grid_drawable.h"

#include "model/color_constants.h"
#include "model/wb_bg_type.h"

GridDrawable::GridDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      linePaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void GridDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  drawSquareGrid(canvas, size, kColumns, kRows, linePaint);
}

int GridDrawable::getType() const { return WBBgType::grid; }

void GridDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  linePaint.setColor(color);
}
