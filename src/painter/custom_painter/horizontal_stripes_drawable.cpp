/*
 * Rules evenly spaced lines across the full page width, over the fill, with the inherited pen.
 */
#include "painter/custom_painter/horizontal_stripes_drawable.h"

#include <QLineF>

#include "model/wb_bg_type.h"

void HorizontalStripesDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(linePaint);
  // The page edges (i = 0 and 12) get no line: a height of 1200 gives y = 100 to 1100.
  for (int i = 1; i <= 11; ++i) {
    const double y = i * size.height() / 12;
    canvas.drawLine(QLineF(0, y, size.width(), y));
  }
  canvas.restore();
}

int HorizontalStripesDrawable::getType() const { return WBBgType::horizontalStripes; }
