#pragma once

#include <QColor>
#include <QPainter>
#include <string>

#include "graphic/f_graphic.h"
#include "graphic/f_graphic_type.h"
#include "painter/custom_painter/f_page_bg_drawable.h"

// A filled rectangle in board pixels; its type code is settable so that tests can pose as an
// erase overlay or a name label.
class SolidRectGraphic : public FGraphic {
 public:
  SolidRectGraphic(QRectF r, QColor c, int type = FGraphicType::typeLine)
      : rect(r), color(c), type(type) {
    static int counter = 0;
    gid = "g_solid_" + std::to_string(++counter);  // the store skips a repeated id
  }
  int getType() const override { return type; }
  void onDraw(QPainter& canvas) override { canvas.fillRect(rect, color); }
  QRectF getBound() override { return rect; }

  QRectF rect;
  QColor color;
  int type;
};

// A background of one colour.
class SolidBackground : public FPageBgDrawable {
 public:
  explicit SolidBackground(QColor c) { bgColor = c; }
  void draw(QPainter& canvas, QSizeF size) override {
    canvas.fillRect(QRectF(QPointF(0, 0), size), bgColor);
  }
  int getType() const override { return 9; }
};
