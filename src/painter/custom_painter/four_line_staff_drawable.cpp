/*
 * Rules the page with four groups of lines, the outer two of each solid and the inner two dashed.
 * sideMargin and the pens are fixed at construction, while draw reads the size ratio afresh for
 * the top margin and dash length. Change the colour through setLineColor, which keeps the field
 * and both pens in step.
 */
#include "painter/custom_painter/four_line_staff_drawable.h"

#include <QLineF>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/path_dash_cutter.h"

// The pens are built from lineColor and lineWidth, so those members must stay declared before
// them.
FourLineStaffDrawable::FourLineStaffDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      sideMargin(60 * GlobalDataManager::instance().getSizeRadio()),
      solidPaint(makeLinePen(lineColor, lineWidth)),
      dashPaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void FourLineStaffDrawable::draw(QPainter& canvas, QSizeF size) {
  opaqueFill(canvas);
  const double r = GlobalDataManager::instance().getSizeRadio();
  const double w = size.width();
  const double margin = 100 * r;
  const double staff = (size.height() - 2 * margin) / 4;
  const double dash = 15 * r;

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      // With a height of 1000 and r = 1, staff is 200: the first group's lines lie at y = 140,
      // 180, 220 and 260, and the next group's space begins at 300.
      const double y = i * staff + margin + staff / 5 * (k + 1);
      const QLineF line(sideMargin, y, w - sideMargin, y);
      if (k == 0 || k == 3) {
        canvas.setPen(solidPaint);
        canvas.drawLine(line);
        continue;
      }
      QPainterPath path;
      path.moveTo(line.p1());
      path.lineTo(line.p2());
      // The gaps come from the cut path, not from the pen; each line starts with a dash.
      canvas.strokePath(PathDashCutter::dash(path, dash, dash), dashPaint);
    }
  }
  canvas.restore();
}

int FourLineStaffDrawable::getType() const { return WBBgType::fourLineStaff; }

void FourLineStaffDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  solidPaint.setColor(color);
  dashPaint.setColor(color);
}
