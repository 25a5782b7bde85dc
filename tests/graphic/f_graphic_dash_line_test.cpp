/*
 * Feeds a lasso point by point through moveTo and line2 and checks its emptiness, its fill and its
 * dashes in a drawn image. Dash, gap and stroke scale with the drawer size, so the fixture sets
 * the drawer before a lasso is built.
 */
#include "graphic/f_graphic_dash_line.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

class LassoTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // Size ratio 1: stroke 5, dash 20, gap 15.
    GlobalDataManager::instance().setDrawerWidth(3840);
    GlobalDataManager::instance().setDrawerHeight(2160);
  }

  static QImage render(FGraphicDashLine& lasso) {
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    lasso.draw(p);
    return img;
  }
};

TEST_F(LassoTest, EmptyUntilALineOfLength) {
  FGraphicDashLine lasso;
  // The returned area is the point padded by the stroke width of 5 on every side.
  EXPECT_EQ(lasso.moveTo(QPointF(50, 60)), QRectF(45, 55, 10, 10));
  EXPECT_TRUE(lasso.isEmpty());
  // A repeated point adds no length, so the lasso still counts as empty.
  lasso.line2(QPointF(50, 60));
  EXPECT_TRUE(lasso.isEmpty());
  lasso.line2(QPointF(80, 60));
  EXPECT_FALSE(lasso.isEmpty());
}

TEST_F(LassoTest, DrawsFilledTriangleAndOpenDashedLine) {
  FGraphicDashLine lasso;
  lasso.moveTo(QPointF(100, 100));
  lasso.line2(QPointF(300, 100));
  lasso.line2(QPointF(300, 250));
  const QImage img = render(lasso);
  EXPECT_EQ(img.pixelColor(260, 140), QColor::fromRgba(0x33FF0000));  // the fill, closed
  // Row 98 lies in the stroke but above the fill, which starts at 100, so gaps read as fully
  // transparent. Dashes cover x 100 to 120 and 135 to 155.
  EXPECT_EQ(img.pixelColor(110, 98), QColor(Qt::red));                // first dash
  EXPECT_EQ(img.pixelColor(127, 98).alpha(), 0);                      // first gap
  EXPECT_EQ(img.pixelColor(140, 98), QColor(Qt::red));                // second dash
  // No closing segment: the middle of the hypotenuse carries only the fill edge.
  EXPECT_LT(img.pixelColor(200, 175).alpha(), 0x80);
}

TEST_F(LassoTest, HiddenOrUnloadedDrawsNothing) {
  FGraphicDashLine lasso;
  lasso.moveTo(QPointF(100, 100));
  lasso.line2(QPointF(300, 100));
  lasso.shown = false;
  EXPECT_EQ(render(lasso).pixelColor(110, 100).alpha(), 0);
  // Shown again first, so that the blank image below is due to unload and not to the flag.
  lasso.shown = true;
  lasso.unload();
  EXPECT_TRUE(lasso.isEmpty());
  EXPECT_EQ(render(lasso).pixelColor(110, 100).alpha(), 0);
}

TEST_F(LassoTest, ZeroSizeRatioDrawsWithoutHanging) {
  FGraphicDashLine lasso;
  lasso.moveTo(QPointF(100, 100));
  lasso.line2(QPointF(300, 100));
  GlobalDataManager::instance().setDrawerWidth(0);
  render(lasso);  // returns: the pattern that cannot advance is drawn solid
  SUCCEED();
}

}  // namespace
