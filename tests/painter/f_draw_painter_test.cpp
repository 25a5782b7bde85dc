/*
 * Paints through a callback onto a red image, so that cleared, drawn and untouched pixels can be
 * told apart, and checks the text form of three drawer type values.
 */
#include "painter/f_draw_painter.h"

#include <gtest/gtest.h>

#include "painter/f_drawer_type.h"
#include "tests/test_support.h"

namespace {

class DrawPainterTest : public WbTest {};

TEST_F(DrawPainterTest, ClearsThenRunsTheCallback) {
  QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::red);
  QSizeF seen;
  FDrawPainter painter([&](QPainter& canvas, const QSizeF& size) {
    seen = size;
    canvas.fillRect(QRectF(0, 0, 10, 10), Qt::blue);
  });
  QPainter p(&img);
  painter.paint(p, QSizeF(30, 30));
  p.end();
  EXPECT_EQ(seen, QSizeF(30, 30));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
  // Inside the 30 by 30 paint size but outside the callback's 10 by 10 square, so alpha 0 shows
  // the red was cleared.
  EXPECT_EQ(img.pixelColor(20, 20).alpha(), 0);
  EXPECT_EQ(img.pixelColor(35, 35), QColor(Qt::red));  // outside the paint size
}

TEST_F(DrawPainterTest, DrawerTypeTextForm) {
  EXPECT_EQ(toString(FDrawerType::start), "FDrawerType.start");
  EXPECT_EQ(toString(FDrawerType::unSelected), "FDrawerType.unSelected");
  EXPECT_EQ(toString(FDrawerType::reCreate), "FDrawerType.reCreate");
}

}  // namespace
