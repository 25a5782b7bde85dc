/*
 * Checks the two crossing queries of a line given by two points. getCrossPoint treats both lines
 * as infinite, while getCrossOnLine also asks that the crossing lie within the line it is called
 * on. Both give an empty result when there is no such point.
 */
#include "graphic/pen/line.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class LineTest : public WbTest {};

TEST_F(LineTest, CrossPointOfInfiniteLines) {
  const Line horizontal(QPointF(0, 0), QPointF(2, 0));
  const Line vertical(QPointF(1, -1), QPointF(1, 1));
  EXPECT_EQ(horizontal.getCrossPoint(vertical), QPointF(1, 0));
  EXPECT_EQ(horizontal.getCrossOnLine(vertical), QPointF(1, 0));
  // The crossing may lie beyond both segments.
  const Line farVertical(QPointF(5, 3), QPointF(5, 4));
  // The vertical at x = 5 meets y = 0 at (5, 0), beyond the horizontal's end at x = 2, so only the
  // infinite query finds it.
  EXPECT_EQ(horizontal.getCrossPoint(farVertical), QPointF(5, 0));
  EXPECT_FALSE(horizontal.getCrossOnLine(farVertical));
}

TEST_F(LineTest, ParallelAndIdenticalLinesHaveNoCrossing) {
  const Line a(QPointF(0, 0), QPointF(2, 0));
  EXPECT_FALSE(a.getCrossPoint(Line(QPointF(0, 1), QPointF(2, 1))));
  EXPECT_FALSE(a.getCrossPoint(a));
  EXPECT_FALSE(a.getCrossOnLine(a));
}

TEST_F(LineTest, CrossingAtAnEndPointIsNotOnTheLine) {
  const Line shortLine(QPointF(0, 0), QPointF(1, 0));
  const Line vertical(QPointF(1, -1), QPointF(1, 1));
  EXPECT_EQ(shortLine.getCrossPoint(vertical), QPointF(1, 0));
  // The crossing (1, 0) is exactly the segment's end, and ends are excluded.
  EXPECT_FALSE(shortLine.getCrossOnLine(vertical));
  // Only this line's own segment is tested, not the other's.
  const Line shortVertical(QPointF(0.5, 3), QPointF(0.5, 4));
  EXPECT_EQ(shortLine.getCrossOnLine(shortVertical), QPointF(0.5, 0));
}

}  // namespace
