#include "graphic/pen/fountain_pen_with_speed.h"

#include <gtest/gtest.h>

#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

class FountainPenWithSpeedTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // One normalised unit is 1000 pixels both ways.
    GlobalDataManager::instance().setDrawerWidth(1000);
    GlobalDataManager::instance().setDrawerHeight(1000);
    pen.width = 10;
  }
  static PenPoint px(double x, double y, std::optional<double> pressure = std::nullopt) {
    return PenPoint(0, QPointF(x / 1000, y / 1000), pressure);
  }
  static int subpaths(const QPainterPath& p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).isMoveTo() ? 1 : 0;
    return n;
  }
  FountainPenWithSpeed pen;
};

TEST_F(FountainPenWithSpeedTest, NibFollowsThePressure) {
  const auto nib = pen.nibOf(px(100, 100, 0.5));
  const QPointF want[] = {{97.5, 97.5}, {98.375, 101.625}, {100.375, 100.375}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(nib[k].x(), want[k].x(), 1e-9) << k;
    EXPECT_NEAR(nib[k].y(), want[k].y(), 1e-9) << k;
  }
  // No pressure, or pressure 0: half the width.
  for (auto pressure : {std::optional<double>(), std::optional<double>(0.0)}) {
    const auto plain = pen.nibOf(px(100, 100, pressure));
    EXPECT_NEAR(plain[0].x(), 95, 1e-9);
  }
}

TEST_F(FountainPenWithSpeedTest, SilhouettePairByMovedEdges) {
  const FountainPenWithSpeed::Nib ref = {QPointF(-2, -2), QPointF(-1.3, 1.3), QPointF(0.3, 0.3)};
  auto moved = [&](QPointF d) {
    return FountainPenWithSpeed::Nib{ref[0] + d, ref[1] + d, ref[2] + d};
  };
  struct Case {
    QPointF shift;
    std::pair<int, int> want;
  } cases[] = {
      {{1, 1}, {0, 1}},                        // only edge 0 (edge 2's cross product is exactly 0)
      {{-1, 0}, {1, 0}},                       // edges 1 and 2
      {{0, 0}, {-1, -1}}, {{-1, -1}, {1, 2}},  // only edge 1
      {{1, -1}, {0, 2}},                       // edges 0 and 1
      {{1, 2}, {2, 1}},                        // edges 0 and 2
  };
  for (const auto& c : cases)
    EXPECT_EQ(FountainPenWithSpeed::getSelectedLineIndex(ref, moved(c.shift)), c.want)
        << c.shift.x() << "," << c.shift.y();
}

TEST_F(FountainPenWithSpeedTest, FirstSamplesOnlyStampOneNib) {
  const QRectF first = pen.moveTo(px(100, 100));
  EXPECT_GT(first.width(), 0);
  EXPECT_EQ(subpaths(pen.path), 1);
  EXPECT_EQ(pen.lineTo(px(120, 100)), QRectF());  // only fills the raw nib
  EXPECT_EQ(subpaths(pen.path), 1);
  const int elements = pen.path.elementCount();
  pen.end();
  EXPECT_EQ(pen.path.elementCount(), elements);
}

TEST_F(FountainPenWithSpeedTest, StillSampleDrawsNothing) {
  pen.moveTo(px(100, 100));
  pen.lineTo(px(100, 100));
  const int elements = pen.path.elementCount();
  EXPECT_EQ(pen.lineTo(px(100, 100)), QRectF());
  EXPECT_EQ(pen.path.elementCount(), elements);
  ASSERT_TRUE(pen.rawNib[0]);
  EXPECT_EQ(*pen.rawNib[0], QPointF(95, 95));
}

TEST_F(FountainPenWithSpeedTest, MovingStrokeAddsPiecesAndAnEndCap) {
  pen.moveTo(px(100, 100));
  pen.lineTo(px(130, 100));
  const QRectF piece = pen.lineTo(px(160, 100));
  EXPECT_GT(piece.width(), 0);
  EXPECT_EQ(subpaths(pen.path), 2);
  EXPECT_NE(pen.lastEndIndex1, -1);
  const int before = subpaths(pen.path);
  FountainPenWithSpeed viaPoint = pen;
  pen.end();
  EXPECT_GT(subpaths(pen.path), before);
  viaPoint.endWithPoint(px(500, 500));
  EXPECT_EQ(viaPoint.path, pen.path);
  // The outline now reaches the last sample's nib.
  EXPECT_GE(pen.path.boundingRect().right(), 160);
}

}  // namespace
