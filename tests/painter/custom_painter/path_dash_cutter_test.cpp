/*
 * Checks where dashes start and end by turning the cut path into subpath polygons and comparing
 * their end points, and checks that lengths which cannot be used give the path back unchanged.
 */
#include "painter/custom_painter/path_dash_cutter.h"

#include <gtest/gtest.h>

#include <QPolygonF>
#include <limits>

namespace {

QPainterPath linePath(QPointF a, QPointF b) {
  QPainterPath p;
  p.moveTo(a);
  p.lineTo(b);
  return p;
}

TEST(PathDashCutterTest, CutsFromTheFirstPointStartingDrawn) {
  const auto pieces = PathDashCutter::dash(linePath({0, 0}, {50, 0}), 10, 5).toSubpathPolygons();
  // [0,10] [15,25] [30,40] [45,50]
  ASSERT_EQ(pieces.size(), 4);
  const double starts[] = {0, 15, 30, 45};
  const double ends[] = {10, 25, 40, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pieces[i].first().x(), starts[i], 1e-9);
    EXPECT_NEAR(pieces[i].last().x(), ends[i], 1e-9);
  }
}

TEST(PathDashCutterTest, PatternRunsOnAcrossCorners) {
  QPainterPath p;
  p.moveTo(0, 0);
  p.lineTo(6, 0);
  p.lineTo(6, 6);
  const auto pieces = PathDashCutter::dash(p, 8, 2).toSubpathPolygons();
  // The first dash turns the corner: 6 along x, 2 down; then 2 skipped, 2 drawn.
  ASSERT_EQ(pieces.size(), 3);
  // The dash that turns the corner comes out as two subpaths split at (6, 0), so pieces 0 and 1
  // together are the 8 long dash.
  EXPECT_EQ(pieces[1].last(), QPointF(6, 2));
  EXPECT_EQ(pieces[2].first(), QPointF(6, 4));
  EXPECT_EQ(pieces[2].last(), QPointF(6, 6));
}

TEST(PathDashCutterTest, UnusableLengthsLeaveThePathWhole) {
  const QPainterPath p = linePath({0, 0}, {100, 0});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN makes every ordering comparison false, so a plain "drawn <= 0" would let it through. 1e-9
  // is positive, yet would cut the 100 long line into 5e10 dashes.
  for (double drawn : {0.0, -1.0, nan, 1e-9}) {
    SCOPED_TRACE(drawn);
    EXPECT_EQ(PathDashCutter::dash(p, drawn, drawn), p);
  }
}

}  // namespace
