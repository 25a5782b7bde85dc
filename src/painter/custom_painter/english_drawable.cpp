/*
 * Rules a page with six identical groups of four horizontal lines, closed left and right by
 * vertical sides. Distances scale with the size passed to each draw, while the pen keeps the width
 * worked out at construction.
 */
#include "painter/custom_painter/english_drawable.h"

#include <QLineF>

#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"

// The pen is built from the two members before it, so they must stay declared ahead of it.
EnglishDrawable::EnglishDrawable()
    : lineColor(QColor::fromRgba(0xFF000000)),
      lineWidth(3 * GlobalDataManager::instance().getSizeRadio()),
      linePaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = QColor::fromRgba(0xFFFFFFFF);
}

void EnglishDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  const double w = size.width();
  const double h = size.height();
  const double topMargin = 0.08 * h;
  const double gap = 0.03 * h;
  // Six groups and five gaps fill what the margins leave: a height of 1000 gives 1000 - 160 - 150
  // = 690, so 115 each.
  const double group = (h - 2 * topMargin - 5 * gap) / 6;
  const double side = 0.05 * w;
  const double inset = 0.01 * (w - 2 * side);

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(linePaint);
  for (int i = 0; i < 6; ++i) {
    const double top = i * (gap + group) + topMargin + h * verticalShift;
    for (int k = 0; k < 4; ++k) {
      const double y = top + k * group / 3;
      const bool outer = k == 0 || k == 3;
      const double x1 = outer ? side : side + inset;
      const double x2 = outer ? w - side : w - side - inset;
      canvas.drawLine(QLineF(x1, y, x2, y));
    }
    canvas.drawLine(QLineF(side, top, side, top + group));
    canvas.drawLine(QLineF(w - side, top, w - side, top + group));
  }
  canvas.restore();
}

int EnglishDrawable::getType() const { return WBBgType::english; }

void EnglishDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  linePaint.setColor(color);
}
