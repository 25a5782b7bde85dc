#include "painter/custom_painter/dot_drawable.h"

#include <QDebug>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"

DotDrawable::DotDrawable() : dotColor(DefaultBgColors::DotColor()) {
  bgColor = DefaultBgColors::DarkBgColor();
}

void DotDrawable::draw(QPainter& canvas, QSizeF size) {
  qDebug().noquote() << QStringLiteral("dotDrawable 绘制背景 size: %1 * %2")
                            .arg(size.width())
                            .arg(size.height());
  clearingFill(canvas, size);
  if (GlobalDataManager::instance().isInfinity) return;
  const double w = size.width();
  const double h = size.height();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(dotColor);
  // Pitch and radius stay fixed whatever the board's scale.
  for (double x = kOffset; x < w; x += kPitch) {
    for (double y = kOffset; y < h; y += kPitch) {
      canvas.drawEllipse(QPointF(x, y), kRadius, kRadius);
    }
  }
  canvas.restore();
}

int DotDrawable::getType() const { return WBBgType::dot; }
