#include "painter/custom_painter/horizontal_stripes_drawable.h"

#include <QLineF>

#include "model/color_constants.h"
#include "model/wb_bg_type.h"

HorizontalStripesDrawable::HorizontalStripesDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      linePaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void HorizontalStripesDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(linePaint);
  for (int i = 1; i <= 11; ++i) {
    const double y = i * size.height() / 12;
    canvas.drawLine(QLineF(0, y, size.width(), y));
  }
  canvas.restore();
}

int HorizontalStripesDrawable::getType() const { return WBBgType::horizontalStripes; }

void HorizontalStripesDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  linePaint.setColor(color);
}
