/*
 * Supplies the fills, the line pen and the square grid that pattern backgrounds share. Both fills
 * start from fillWholeCanvas, which drops the transform and so covers the device wherever the
 * painter has been moved or scaled. Helpers that change the painter's state save and restore it,
 * so the caller's pen, clip and transform survive.
 */
#include "painter/custom_painter/abs_bg_drawable.h"

#include <QLineF>
#include <cmath>

#include "model/global_data_manager.h"

namespace {
// The device's whole area in the painter's current coordinates (clip still applies).
void fillWholeCanvas(QPainter& canvas, const QColor& color, QPainter::CompositionMode mode) {
  QPaintDevice* device = canvas.device();
  if (!device) return;
  canvas.save();
  canvas.resetTransform();
  canvas.setCompositionMode(mode);
  canvas.fillRect(QRectF(0, 0, device->width(), device->height()), color);
  canvas.restore();
}
}  // namespace

QPen AbsBgDrawable::makeLinePen(const QColor& color, double width) {
  QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(4);
  return pen;
}

double AbsBgDrawable::defaultLineWidth() {
  return 2 * GlobalDataManager::instance().getSizeRadio();
}

void AbsBgDrawable::clearingFill(QPainter& canvas, QSizeF size) const {
  fillWholeCanvas(canvas, Qt::transparent, QPainter::CompositionMode_Clear);
  canvas.save();
  const QRectF area(0, 0, size.width(), size.height());
  // Intersecting keeps a clip set by the caller, as in a redraw of one area; replacing it would
  // let the fill spill outside.
  canvas.setClipRect(area, Qt::IntersectClip);
  if (!GlobalDataManager::instance().isInfinity) {
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(area, bgColor);
  }
  canvas.restore();
}

void AbsBgDrawable::opaqueFill(QPainter& canvas) const {
  fillWholeCanvas(canvas, bgColor, QPainter::CompositionMode_Source);
}

void AbsBgDrawable::drawSquareGrid(QPainter& canvas, QSizeF size, int columns, int rows,
                                   const QPen& pen) {
  const double w = size.width();
  const double h = size.height();
  const double cell = std::min(w / columns, h / rows);
  // Written as a negation so that NaN is caught along with zero and negative sizes.
  if (!(cell > 0) || !std::isfinite(cell)) return;
  // A degenerate size (a sliver) would ask for millions of lines: draw none past the cap.
  constexpr double kMaxLines = 100000;
  // For 800 x 600 with 16 columns and 9 rows the side is min(50, 66.7) = 50, giving 16 by 12
  // squares and 17 plus 13 lines. The counts stay doubles until the cap is checked, since casting
  // an oversized one to int is undefined.
  const double fx = std::floor(w / cell);
  const double fy = std::floor(h / cell);
  if (fx > kMaxLines || fy > kMaxLines) return;
  const int nx = static_cast<int>(fx);
  const int ny = static_cast<int>(fy);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(pen);
  for (int i = 0; i <= nx; ++i) canvas.drawLine(QLineF(i * cell, 0, i * cell, h));
  for (int i = 0; i <= ny; ++i) canvas.drawLine(QLineF(0, i * cell, w, i * cell));
  canvas.restore();
}
