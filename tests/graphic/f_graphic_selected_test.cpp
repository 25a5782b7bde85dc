#include "graphic/f_graphic_selected.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "graphic/f_graphic_app_generator.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

class FrameTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    FGraphicSelected::circleLength = 30;
    GlobalDataManager::instance().setDrawerWidth(400);
    GlobalDataManager::instance().setDrawerHeight(300);
  }

  // The select tool's frame: handle radius 5, so handle squares are 20 x 20 (open).
  static FGraphicSelectedPtr frameAround(QRectF r) {
    auto f = std::make_shared<FGraphicSelected>();
    f->setCircleRadius(5);
    f->setSelectedRect(r);
    return f;
  }

  static QImage render(FGraphicSelected& f, QSize size = QSize(400, 300)) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    f.draw(p);
    return img;
  }
};

struct HitCase {
  const char* what;
  QRectF frame;
  QPointF point;
  int code;
};

TEST_F(FrameTest, HitTestPriorityTable) {
  const QRectF box(100, 100, 200, 100);    // TL (100,100), BR (300,200); handle at (200, 78)
  const QRectF low(100, 100, 200, 4);      // so low that the TL and BL squares overlap
  const QRectF narrow(100, 100, 12, 100);  // TR square overlaps the top-edge square
  const HitCase cases[] = {
      {"top-left", box, {105, 95}, 5},
      {"top-right", box, {295, 105}, 6},
      {"bottom-left", box, {100, 200}, 9},
      {"bottom-right", box, {309, 209}, 10},
      {"top edge", box, {200, 100}, 7},
      {"right edge", box, {300, 150}, 8},
      {"bottom edge", box, {200, 200}, 11},
      {"left edge", box, {100, 150}, 12},
      {"rotation", box, {200, 63}, 16},
      {"inside", box, {150, 150}, 0},
      {"outside", box, {50, 50}, -1},
      {"exactly r left of TL is no hit", box, {90, 100}, -1},
      {"exactly r above the handle is no hit", box, {200, 53}, -1},
      {"TL over BL", low, {100, 102}, 5},
      {"TR over the top edge", narrow, {110, 100}, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameAround(c.frame)->checkTransformState(c.point), c.code) << c.what;
  }
}

TEST_F(FrameTest, NoPointFrameAnswersOnlyInsideOrNothing) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  f->selectType = SelectType::noPoint;
  EXPECT_EQ(f->checkTransformState(QPointF(100, 100)), 0);   // a corner, but no handles
  EXPECT_EQ(f->checkTransformState(QPointF(300, 150)), -1);  // right edge is exclusive
  EXPECT_EQ(f->checkTransformState(QPointF(200, 63)), -1);
  // Only the dashed outline is drawn: nothing at the corner handle's extent.
  const QImage img = render(*f);
  EXPECT_EQ(img.pixelColor(93, 93).alpha(), 0);
}

TEST_F(FrameTest, NarrowFrameWidensToTheLeftAndFlatFrameKeepsHandleOnTopEdge) {
  auto f = frameAround(QRectF(QPointF(96, 50), QPointF(100, 80)));
  EXPECT_DOUBLE_EQ(f->getCornerPoint(0)->x(), 90);
  EXPECT_DOUBLE_EQ(f->getCornerPoint(2)->x(), 100);
  EXPECT_DOUBLE_EQ(f->getHeight(), 30);

  auto flat = frameAround(QRectF(QPointF(100, 50), QPointF(200, 50)));
  EXPECT_DOUBLE_EQ(flat->currentPoints[8], 150);
  EXPECT_DOUBLE_EQ(flat->currentPoints[9], 50);
  EXPECT_DOUBLE_EQ(flat->displayPoints[9], 35);
}

TEST_F(FrameTest, CornerPointsAndSizes) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  EXPECT_EQ(*f->getCornerPoint(1), QPointF(200, 100));
  EXPECT_EQ(*f->getCornerPoint(5), QPointF(200, 200));
  EXPECT_EQ(*f->getCornerPoint(8), QPointF(200, 150));
  EXPECT_FALSE(f->getCornerPoint(9));
  EXPECT_FALSE(f->getCornerPoint(-1));
  EXPECT_DOUBLE_EQ(f->getWidth(), 200);
  EXPECT_DOUBLE_EQ(f->getHeight(), 100);
}

TEST_F(FrameTest, TransformPointMovesHitTestAtOnceAndTransformEndMovesTheDrawing) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  const Matrix4 m = Matrix4::translationValues(50, 20);
  f->transformPoint(m);
  EXPECT_EQ(f->checkTransformState(QPointF(355, 225)), 10);
  EXPECT_DOUBLE_EQ(f->displayPoints[0], 100);  // drawn where it was until the painter applies it
  f->transform(m);
  f->transformEnd();
  EXPECT_DOUBLE_EQ(f->displayPoints[0], 150);
  EXPECT_DOUBLE_EQ(f->displayPoints[9], 120 - 22 - 15);
}

TEST_F(FrameTest, TransformEndWithoutMatrixKeepsDisplay) {
  auto f = std::make_shared<FGraphicSelected>();
  f->displayPoints[0] = 7;
  f->transformEnd();
  EXPECT_DOUBLE_EQ(f->displayPoints[0], 7);
}

TEST_F(FrameTest, BoundIsSeededFromThePointsNotFromFixedValues) {
  // Partly off the board (negative) and far past 10000: the old fixed seeds got both wrong.
  auto off = frameAround(QRectF(QPointF(-50, -40), QPointF(60, 70)));
  EXPECT_EQ(off->getBound(), QRectF(QPointF(-58, -40 - 22 - 15 - 8), QPointF(68, 78)));
  auto far = frameAround(QRectF(QPointF(12000, 11000), QPointF(12100, 11100)));
  EXPECT_EQ(far->getBound(), QRectF(QPointF(11992, 11000 - 37 - 8), QPointF(12108, 11108)));
  far->setRotationHandleBitmap(QImage(24, 24, QImage::Format_ARGB32), 24);
  EXPECT_DOUBLE_EQ(far->getBound().right(), 12100 + 29.4);
}

TEST_F(FrameTest, EdgeSquareWinsOverRotationSquareOnATurnedFrame) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  // Half a turn about the centre: the handle now stands below the (turned) top edge.
  const Matrix4 turn = Matrix4::translationValues(200, 150) * Matrix4::rotationZ(M_PI) *
                       Matrix4::translationValues(-200, -150);
  f->transformPoint(turn);
  EXPECT_NEAR(f->currentPoints[9], 222, 1e-9);
  EXPECT_EQ(f->checkTransformState(QPointF(200, 205)), 7);
  EXPECT_EQ(f->checkTransformState(QPointF(200, 215)), 16);
}

TEST_F(FrameTest, DrawsHandlesAndRotationDotAndNothingWhileRotating) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  const QColor red = QColor::fromRgba(0xFFE62222);
  const QImage img = render(*f);
  EXPECT_EQ(img.pixelColor(100, 100), red);  // corner square
  EXPECT_EQ(img.pixelColor(300, 150), red);  // edge square
  EXPECT_EQ(img.pixelColor(200, 63), red);   // rotation dot, 15 above the hit point
  EXPECT_EQ(img.pixelColor(150, 150).alpha(), 0);
  f->beginRotate();
  EXPECT_EQ(render(*f).pixelColor(100, 100).alpha(), 0);
  EXPECT_EQ(f->checkTransformState(QPointF(100, 100)), 5);  // still hit-tested
}

TEST_F(FrameTest, RotationIconDrawsOnAWhiteDiscAndWidensTheHandle) {
  auto f = frameAround(QRectF(100, 100, 200, 100));
  QImage icon(24, 24, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::blue);
  f->setRotationHandleBitmap(icon, 24);
  const QImage img = render(*f);
  EXPECT_EQ(img.pixelColor(200, 63), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(200, 63 + 13), QColor(Qt::white));  // disc of radius 14.4
  EXPECT_EQ(f->checkTransformState(QPointF(211, 63)), 16);     // half size 12 > r = 10
}

TEST_F(FrameTest, ZeroSizeRatioStillDrawsAndEnds) {
  // No drawing area: dash lengths of 0 would never advance.
  GlobalDataManager::instance().setDrawerWidth(0);
  GlobalDataManager::instance().setDrawerHeight(0);
  auto f = frameAround(QRectF(100, 100, 200, 100));
  const QImage img = render(*f);
  // Along the top edge between the corner and the middle handle squares: no gap anywhere.
  for (int x = 112; x < 189; ++x) {
    ASSERT_GT(img.pixelColor(x, 100).alpha(), 0) << "gap in the outline at x " << x;
  }
}

}  // namespace
