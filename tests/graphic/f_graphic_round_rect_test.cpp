/*
 * Checks a rounded rectangle graphic by its reported bound and by single pixels read back from a
 * small painted image.
 */
#include "graphic/f_graphic_round_rect.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "graphic/f_graphic_type.h"
#include "tests/test_support.h"

namespace {

class RoundRectTest : public WbTest {};

TEST_F(RoundRectTest, BoundIsTheRectangleOrZero) {
  FGraphicRoundRect outline;
  EXPECT_EQ(outline.getType(), FGraphicType::typeRoundRect);
  EXPECT_EQ(outline.getBound(), QRectF());
  outline.setRect(QRectF(10, 20, 30, 40));
  EXPECT_EQ(outline.getBound(), QRectF(10, 20, 30, 40));
  EXPECT_EQ(outline.rectDrawer.rect, QRectF(10, 20, 30, 40));
}

TEST_F(RoundRectTest, DrawsAFilledRoundedRectangle) {
  FGraphicRoundRect outline;
  outline.setRect(QRectF(10, 10, 40, 30));
  outline.rectDrawer.paint.color = Qt::red;
  QImage img(60, 50, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  outline.draw(p);
  // Ending the painter completes the drawing on the image before its pixels are read.
  p.end();
  EXPECT_EQ(img.pixelColor(30, 25), QColor(Qt::red));    // inside
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));  // the rounded corner is cut off
  EXPECT_EQ(img.pixelColor(5, 25), QColor(Qt::white));
  outline.shown = false;
  // Without this wipe the red of the first draw would still be at (30, 25), and the check could
  // not tell whether the hidden outline painted again.
  img.fill(Qt::white);
  QPainter hidden(&img);
  outline.draw(hidden);
  hidden.end();
  EXPECT_EQ(img.pixelColor(30, 25), QColor(Qt::white));
}

}  // namespace
