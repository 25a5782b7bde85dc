#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// Paints one rectangle with rounded corners (radius 8): the eraser's outline.
class FSimpleRectDrawer {
 public:
  struct Paint {
    QColor color = QColor(0, 0, 0);
    bool antiAlias = true;
  };

  // Filled with the paint's colour.
  void draw(QPainter& canvas) const;

  static constexpr double kCornerRadius = 8;

  Paint paint;
  QRectF rect;
};
