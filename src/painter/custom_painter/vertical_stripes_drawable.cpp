/*
 * Paints a page background of evenly spaced vertical lines over an opaque fill.
 */
#include "painter/custom_painter/vertical_stripes_drawable.h"

#include <QLineF>

#include "model/wb_bg_type.h"

void VerticalStripesDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(linePaint);
  for (int i = 1; i <= 21; ++i) {
    // A width of 440 puts the lines at 20, 40 and so on to 420, leaving both edges free.
    const double x = i * size.width() / 22;
    canvas.drawLine(QLineF(x, 0, x, size.height()));
  }
  canvas.restore();
}

int VerticalStripesDrawable::getType() const { return WBBgType::verticalStripes; }
