#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <string>
#include <vector>

#include "graphic/f_graphic.h"
#include "graphic/pen/f_shape_transparent_type.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

// Shapes on a 200 x 100 board whose shared screen has the same size: size ratio 1, so stroke
// sizes are pixels, and a normalised point (x, y) sits at pixel (200 x, 100 y).
class ShapeTest : public WbTest {
 protected:
  static constexpr int kW = 200;
  static constexpr int kH = 100;

  void SetUp() override {
    WbTest::SetUp();
    auto& g = GlobalDataManager::instance();
    g.setDrawerWidth(kW);
    g.setDrawerHeight(kH);
    g.screenWidth = kW;
    g.screenHeight = kH;
  }

  static QPointF norm(double px, double py) { return {px / kW, py / kH}; }

  static QImage render(FGraphic& g) {
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    g.draw(p);
    return img;
  }

  // Mostly ink (whatever its colour) or mostly paper.
  static bool inked(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }
  static bool blank(const QImage& img, int x, int y) {
    return img.pixel(x, y) == qRgb(255, 255, 255);
  }

  static QPainterPath polygon(std::initializer_list<QPointF> pts) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(pts)));
    p.closeSubpath();
    return p;
  }
  static QPainterPath box(double l, double t, double r, double b) {
    QPainterPath p;
    p.addRect(QRectF(QPointF(l, t), QPointF(r, b)));
    return p;
  }
  static QRectF rect(double l, double t, double r, double b) {
    return QRectF(QPointF(l, t), QPointF(r, b));
  }

  // An eraser rectangle and whether it hits the shape drawn as an outline only, and filled.
  struct EraserCase {
    QRectF r;
    bool outlineHit, filledHit;
    std::string why;
  };
  // `hits(type, r)` asks a fresh shape of that fill type; the semi-transparent and the solid
  // shape are both filled.
  template <class Hits>
  static void expectEraserHits(const std::vector<EraserCase>& cases, Hits hits) {
    using T = FShapeTransparentType;
    for (const auto& c : cases) {
      EXPECT_EQ(hits(T::fullyTransparent, c.r), c.outlineHit) << c.why;
      EXPECT_EQ(hits(T::semiTransparent, c.r), c.filledHit) << c.why;
      EXPECT_EQ(hits(T::solid, c.r), c.filledHit) << c.why;
    }
  }
};
