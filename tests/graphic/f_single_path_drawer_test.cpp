/*
 * Paints a path onto a small transparent image through the drawer and reads single pixels back, so
 * alpha 0 means that nothing was painted there.
 */
#include "graphic/f_single_path_drawer.h"

#include <gtest/gtest.h>

#include <QImage>

#include "tests/test_support.h"

namespace {

class FSinglePathDrawerTest : public WbTest {
 protected:
  QImage drawn(const FSinglePathDrawer& drawer) {
    QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawer.draw(p);
    return img;
  }
};

TEST_F(FSinglePathDrawerTest, NothingWithoutAPath) {
  FSinglePathDrawer drawer;
  const QImage img = drawn(drawer);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);
}

TEST_F(FSinglePathDrawerTest, StrokesOrFillsWithThePaint) {
  QPainterPath square;
  square.addRect(10, 10, 40, 40);
  FSinglePathDrawer drawer;
  drawer.path = square;
  drawer.paint.color = Qt::blue;
  // A stroke of 4 is centred on the outline, so the left side of the square covers x = 8 to 12:
  // column 10 is ink, while the middle at (30, 30) stays clear.
  drawer.paint.strokeWidth = 4;
  QImage stroked = drawn(drawer);
  EXPECT_EQ(stroked.pixel(10, 30), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(stroked.pixel(30, 30)), 0);  // a stroke leaves the inside empty

  drawer.paint.style = FSinglePathDrawer::Paint::Style::fill;
  QImage filled = drawn(drawer);
  EXPECT_EQ(filled.pixel(30, 30), qRgb(0, 0, 255));
  // Column 5 lies outside the square, which begins at x = 10.
  EXPECT_EQ(qAlpha(filled.pixel(5, 30)), 0);
}

}  // namespace
