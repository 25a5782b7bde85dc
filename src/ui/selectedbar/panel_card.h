#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

// The white rounded card with a soft shadow under it that the toolbar and its colour panels
// share; leaves the painter antialiased and without a pen.
inline void paintPanelCard(QPainter& p, const QRect& r) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 28));
  p.drawRoundedRect(QRectF(r).adjusted(1, 2, -1, 0), 10, 10);  // shadow
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -2), 10, 10);
}
