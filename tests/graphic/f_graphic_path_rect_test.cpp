/*
 * Checks a graphic that holds a list of rectangles, reports their union as its bound and empties
 * the list when drawn. The bound must therefore be read before drawing, and a second draw paints
 * nothing.
 */
#include "graphic/f_graphic_path_rect.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "graphic/f_graphic_type.h"
#include "tests/test_support.h"

namespace {

class PathRectTest : public WbTest {};

TEST_F(PathRectTest, BoundIsTheUnionUntilDrawn) {
  FGraphicPathRect swept;
  EXPECT_EQ(swept.getType(), FGraphicType::typePathRect);
  EXPECT_EQ(swept.getBound(), QRectF());
  swept.rects = {QRectF(QPointF(0, 0), QPointF(10, 10)), QRectF(QPointF(20, 5), QPointF(30, 40))};
  EXPECT_EQ(swept.getBound(), QRectF(QPointF(0, 0), QPointF(30, 40)));
  QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  swept.draw(p);
  EXPECT_TRUE(swept.rects.empty());
  EXPECT_EQ(swept.getBound(), QRectF());
}

TEST_F(PathRectTest, TransparentBehindWhatIsThere) {
  FGraphicPathRect swept;
  swept.rects = {QRectF(0, 0, 20, 20)};
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::green);
  QPainter p(&img);
  swept.draw(p);
  p.end();
  // With the default colour and blend mode, opaque green that was there first must come through
  // unchanged.
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(PathRectTest, DrawsNothingTheSecondTime) {
  FGraphicPathRect swept;
  swept.rects = {QRectF(0, 0, 20, 20)};
  // A visible colour with source-over makes the first draw show up, so a blank second image can
  // only come from the emptied list.
  swept.color = Qt::red;
  swept.blendMode = QPainter::CompositionMode_SourceOver;
  QImage first(20, 20, QImage::Format_ARGB32_Premultiplied);
  first.fill(Qt::transparent);
  QImage second = first;
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter p(&first);
    swept.draw(p);
  }
  ASSERT_EQ(first.pixelColor(10, 10), QColor(Qt::red)) << "the probe sees a drawn rectangle";
  {
    QPainter p(&second);
    swept.draw(p);
  }
  EXPECT_EQ(second.pixelColor(10, 10).alpha(), 0);
}

}  // namespace
