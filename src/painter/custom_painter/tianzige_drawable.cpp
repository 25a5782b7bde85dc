/*
 * Draws a centred grid of square cells, each with a solid border and two dashed lines crossing at
 * its middle. draw derives the cell size from the page, then strokes cell by cell; linePath
 * supplies the plain centre lines that PathDashCutter cuts. setLineColor keeps lineColor and both
 * pens the same colour.
 */
#include "painter/custom_painter/tianzige_drawable.h"

#include <QLineF>
#include <algorithm>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/path_dash_cutter.h"

namespace {
QPainterPath linePath(QPointF a, QPointF b) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  return path;
}
}  // namespace

TianzigeDrawable::TianzigeDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      solidPaint(makeLinePen(lineColor, lineWidth)),
      dashPaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void TianzigeDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  const double w = size.width();
  const double h = size.height();
  const double fit = std::min(w / kColumns, h / kRows);
  const double vMargin = (h - kRows * fit) / 2;
  // When the width limits the fit, height is left over and the cells shrink to leave side gaps
  // too: a vMargin of 100 reserves 60 on each side. When the height limits it, vMargin is 0 and
  // cell stays equal to fit.
  const double sideAllowance = 0.6 * vMargin;
  const double cell = std::min((w - 2 * sideAllowance) / kColumns, (h - 2 * vMargin) / kRows);
  // A page without width or height gives a cell of zero or less, and only the fill is painted.
  if (!(cell > 0)) return;
  const double x0 = (w - kColumns * cell) / 2;
  // Worked out again from the final cell, since shrinking it widens the top and bottom margins
  // beyond vMargin.
  const double y0 = (h - kRows * cell) / 2;
  const double dash = 10 * GlobalDataManager::instance().getSizeRadio();

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  // drawRect also fills with the current brush, which would cover the background inside the cells.
  canvas.setBrush(Qt::NoBrush);
  for (int i = 0; i < kRows; ++i) {
    const double top = y0 + i * cell;
    for (int j = 0; j < kColumns; ++j) {
      const double left = x0 + j * cell;
      canvas.setPen(solidPaint);
      canvas.drawRect(QRectF(left, top, cell, cell));
      const double cx = left + cell / 2;
      const double cy = top + cell / 2;
      // The pattern restarts with each call, so every centre line begins with a dash at its cell's
      // top or left edge.
      canvas.strokePath(PathDashCutter::dash(linePath({cx, top}, {cx, top + cell}), dash, dash),
                        dashPaint);
      canvas.strokePath(PathDashCutter::dash(linePath({left, cy}, {left + cell, cy}), dash, dash),
                        dashPaint);
    }
  }
  canvas.restore();
}

int TianzigeDrawable::getType() const { return WBBgType::tianzige; }

void TianzigeDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  solidPaint.setColor(color);
  dashPaint.setColor(color);
}
