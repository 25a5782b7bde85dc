/*
 * Paints an opaque background, a grid of square cells and two axes with arrowheads. The cell size
 * comes from the width alone and the row count from the height, and the grid lines, axes and
 * arrows are all placed from those two values.
 */
#include "painter/custom_painter/coordinate_grid_drawable.h"

#include <QLineF>
#include <QPainterPath>
#include <cmath>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"

// The pens are built from the colours and the width, so those fields must stay declared before the
// pens in the class: members are initialised in declaration order.
CoordinateGridDrawable::CoordinateGridDrawable()
    : gridColor(QColor::fromRgba(0x33000000)),
      axisColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      gridPaint(makeLinePen(gridColor, lineWidth)),
      axisPaint(makeLinePen(axisColor, lineWidth)) {
  bgColor = DefaultBgColors::DarkBgColor();
}

void CoordinateGridDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  const double w = size.width();
  const double h = size.height();
  const double cell = w / kColumns;
  // Reset first, so an early return does not leave the count of an earlier size.
  rowCount = 0;
  if (!(cell > 0) || !std::isfinite(h)) return;
  // A size of 920 x 510 gives cells of 20 and 25.5 rows, rounded up to 26. The grid is then 520
  // high: its last row runs past the bottom edge, and the X axis lies at 260.
  const double rows = std::ceil(h / cell);
  // A sliver of a canvas would ask for millions of rows.
  if (!(rows >= 0) || rows > 100000) return;
  rowCount = static_cast<int>(rows);
  const double g = kColumns * cell;
  const double x0 = (w - g) / 2;
  const double gridHeight = rowCount * cell;

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(gridPaint);
  // Stops before kColumns, so no line closes the grid on the right; the row loop likewise leaves
  // the bottom open.
  for (int i = 0; i < kColumns; ++i) {
    canvas.drawLine(QLineF(x0 + i * cell, 0, x0 + i * cell, gridHeight));
  }
  for (int i = 0; i < rowCount; ++i) canvas.drawLine(QLineF(x0, i * cell, x0 + g, i * cell));

  canvas.setPen(axisPaint);
  canvas.drawLine(QLineF(x0, gridHeight / 2, x0 + g, gridHeight / 2));
  drawArrow(canvas, x0 + g, gridHeight / 2, true);
  canvas.drawLine(QLineF(x0 + g / 2, 0, x0 + g / 2, gridHeight));
  drawArrow(canvas, x0 + g / 2, 0, false);
  canvas.restore();
}

void CoordinateGridDrawable::drawArrow(QPainter& canvas, double a, double b,
                                       bool horizontal) const {
  const double len = 20 * GlobalDataManager::instance().getSizeRadio();
  QPainterPath path;
  path.moveTo(a, b);
  // (a, b) is the tip. At scale 1 a horizontal arrow at (920, 260) runs back to (900, 250) and
  // (900, 270).
  if (horizontal) {
    path.lineTo(a - len, b - len / 2);
    path.moveTo(a, b);
    path.lineTo(a - len, b + len / 2);
  } else {
    path.lineTo(a - len / 2, b + len);
    path.moveTo(a, b);
    path.lineTo(a + len / 2, b + len);
  }
  canvas.strokePath(path, axisPaint);
}

int CoordinateGridDrawable::getType() const { return WBBgType::coordinateGrid; }

void CoordinateGridDrawable::setLineColor(const QColor& color) {
  axisColor = color;
  // The pen holds its own copy of the colour, so both have to be set.
  axisPaint.setColor(color);
}
