/*
 * Follows the path a pen builds from normalised samples through moveTo, lineTo and end. The curve
 * runs between midpoints of neighbouring samples, so the stroke stops short of the newest sample
 * until it is ended. The tests read the path's elements and the remembered last points after each
 * step.
 */
#include "graphic/pen/normal_bezier_pen.h"

#include <gtest/gtest.h>

#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

class NormalBezierPenTest : public WbTest {
 protected:
  static PenPoint at(double x, double y, int64_t t = 0) { return PenPoint(t, QPointF(x, y)); }
  static void expectPoint(QPointF got, QPointF want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
  }
  // A negative index counts back from the end, so -1 is the last element.
  static QPointF elementPoint(const QPainterPath& p, int i) {
    const auto e = p.elementAt(i < 0 ? p.elementCount() + i : i);
    return QPointF(e.x, e.y);
  }
  NormalBezierPen pen;
};

TEST_F(NormalBezierPenTest, MoveToAloneIsAZeroLengthSegment) {
  const QRectF r = pen.moveTo(at(0.5, 0.5));
  // The board scales 0.5 to 800 across and 450 down.
  EXPECT_EQ(r, QRectF(800, 450, 0, 0));
  ASSERT_EQ(pen.path.elementCount(), 2);
  EXPECT_TRUE(pen.path.elementAt(0).isMoveTo());
  EXPECT_TRUE(pen.path.elementAt(1).isLineTo());
  expectPoint(elementPoint(pen.path, 0), QPointF(800, 450));
  EXPECT_LT(pen.path.length(), 0.01);
  ASSERT_TRUE(pen.lastPoint);
  EXPECT_EQ(pen.lastPoint->point, QPointF(800, 450));
  EXPECT_FALSE(pen.lastMidPoint);
}

TEST_F(NormalBezierPenTest, StrokeEndsAtTheMidpointUntilEnd) {
  pen.moveTo(at(0, 0));
  const QRectF piece = pen.lineTo(at(0.1, 0, 7));
  // The samples lie at x = 0 and 160, so the path stops halfway, at 80.
  expectPoint(pen.path.currentPosition(), QPointF(80, 0));
  EXPECT_NEAR(piece.left(), 0, 1e-9);
  EXPECT_NEAR(piece.right(), 80, 1e-9);
  ASSERT_TRUE(pen.lastMidPoint);
  EXPECT_EQ(pen.lastMidPoint->eventTime, 7);
  EXPECT_FALSE(pen.lastMidPoint->pressure);

  // end() runs on a copy so that the original stroke can take another sample below.
  NormalBezierPen ended = pen;
  ended.end();
  expectPoint(ended.path.currentPosition(), QPointF(160, 0));

  pen.lineTo(at(0.1, 0.1));
  // A cubic from (80, 0) through (120, 0) and (160, 22.5) to (160, 45).
  const int n = pen.path.elementCount();
  ASSERT_GE(n, 4);
  EXPECT_TRUE(pen.path.elementAt(n - 3).isCurveTo());
  expectPoint(elementPoint(pen.path, n - 4), QPointF(80, 0));
  // The control points lie halfway between the middle sample (160, 0) and the two midpoints: (80 +
  // 160) / 2 = 120 and (0 + 45) / 2 = 22.5.
  expectPoint(elementPoint(pen.path, n - 3), QPointF(120, 0));
  expectPoint(elementPoint(pen.path, n - 2), QPointF(160, 22.5));
  expectPoint(elementPoint(pen.path, n - 1), QPointF(160, 45));
  pen.end();
  expectPoint(pen.path.currentPosition(), QPointF(160, 90));
}

TEST_F(NormalBezierPenTest, EndWithPointIgnoresTheLastSample) {
  pen.moveTo(at(0, 0));
  pen.lineTo(at(0.1, 0));
  pen.endWithPoint(at(0.5, 0.5));
  expectPoint(pen.path.currentPosition(), QPointF(800, 450));
}

TEST_F(NormalBezierPenTest, InfiniteCanvasScalesByTheCanvasSize) {
  GlobalDataManager::instance().isInfinity = true;
  pen.setCanvasSize(1920, 1080);
  // Here (1, 1) lands where (0.5, 0.5) does in the first test.
  EXPECT_EQ(pen.moveTo(at(1, 1)).topLeft(), QPointF(800, 450));
}

}  // namespace
