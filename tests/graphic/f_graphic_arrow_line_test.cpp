/*
 * Checks arrow lines from drawing to hit tests. Arrows are built from pixel points on a 200 x 100
 * board, then rendered and probed for ink, or asked for their paths, bounds and lengths. A head's
 * side is the stroke width times a factor times the square root of 3, and the expected segment
 * ends, bounds and minimum lengths build on it. The tests of linePath and of the bound render
 * first. Hit tests go by the segment between the end points, not by the heads.
 */
#include "graphic/f_graphic_arrow_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicArrowLineTest : public ShapeTest {
 protected:
  static std::shared_ptr<FGraphicArrowLine> arrow(LineType kind, double size = 4,
                                                  QPointF from = {30, 50}, QPointF to = {170, 50}) {
    auto a = std::make_shared<FGraphicArrowLine>();
    a->setStrokeSize(size);
    a->modify(Json{{"lineType", LineType(kind).plt()}});
    a->setPathPoint(0, norm(from.x(), from.y()));
    a->setPathPoint(1, norm(to.x(), to.y()));
    return a;
  }
};

// Drawn at four times the board's resolution, so that probes can sit between the wings.
bool inkedAt(const QImage& img4, double x, double y) {
  // Probe positions are cut down to a whole image pixel: y 53.3 becomes row 213. A grey value
  // below 160 counts as ink, so a faintly tinted edge does not.
  return qGray(img4.pixel(int(x * 4), int(y * 4))) < 160;
}

QImage render4(FGraphic& g) {
  QImage img(800, 400, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.scale(4, 4);
  g.draw(p);
  return img;
}

// An arrow from (30, 50) to (170, 50), 4 wide: wings 15.9 long, so 12 pixels back from a tip a
// wing lies 6.9 off the axis; 3.3 off the axis lies between the segment and a hollow wing.
TEST_F(FGraphicArrowLineTest, HeadsOfTheFourKinds) {
  struct Case {
    LineType kind;
    bool endFilled, startFilled, startChevron;
  };
  const Case cases[] = {
      {LineType::SOLID_SINGLE, true, false, false},
      {LineType::SOLID_DOUBLE, true, true, false},
      {LineType::HOLLOW_SINGLE, false, false, false},
      {LineType::HOLLOW_DOUBLE, false, false, true},
  };
  for (const auto& c : cases) {
    auto a = arrow(c.kind);
    const QImage img = render4(*a);
    const std::string kind = LineType(c.kind).name();
    EXPECT_TRUE(inkedAt(img, 100, 50)) << kind;                // the segment
    // The 4 wide segment reaches only 2 off the axis, so ink at 3.3 off comes from a filled head.
    EXPECT_EQ(inkedAt(img, 158, 53.3), c.endFilled) << kind;   // inside the end head
    EXPECT_TRUE(inkedAt(img, 158, 56.4)) << kind;              // on the lower wing, either way
    EXPECT_TRUE(inkedAt(img, 158, 43.6)) << kind;              // on the upper wing
    EXPECT_FALSE(inkedAt(img, 150, 58)) << kind;               // beyond the wing tips
    EXPECT_EQ(inkedAt(img, 42, 53.3), c.startFilled) << kind;  // inside a start head
    EXPECT_EQ(inkedAt(img, 42, 56.4), c.startChevron || c.startFilled) << kind;  // a start wing
    EXPECT_FALSE(inkedAt(img, 24, 50)) << kind;  // a start head points backwards: nothing before
  }
}

TEST_F(FGraphicArrowLineTest, SolidSegmentStopsInsideTheHeadHollowReachesTheTip) {
  auto solid = arrow(LineType::SOLID_DOUBLE, 4);
  render(*solid);
  // 4 x 2.3 x 1.732 is about 15.93. Each solid end is pulled in by that less a fixed 5, so the
  // segment runs from about 40.93 to 159.07.
  const double len = 4 * 2.3 * std::sqrt(3.0);
  EXPECT_NEAR(solid->linePath.elementAt(0).x, 30 + (len - 5), 1e-9);
  EXPECT_NEAR(solid->linePath.elementAt(1).x, 170 - (len - 5), 1e-9);
  auto hollow = arrow(LineType::HOLLOW_SINGLE, 4);
  render(*hollow);
  EXPECT_NEAR(hollow->linePath.elementAt(1).x, 170, 1e-9);
  // A thin solid arrow's segment passes its tip by 5 - L.
  auto thin = arrow(LineType::SOLID_SINGLE, 0.5);
  render(*thin);
  // At width 0.5 the factor is 3, so L is about 2.6. That is less than 5, the inset turns negative
  // and the segment ends near 172.4.
  EXPECT_NEAR(thin->linePath.elementAt(1).x, 170 + 5 - 0.5 * 3 * std::sqrt(3.0), 1e-9);
}

TEST_F(FGraphicArrowLineTest, MinimumDrawableLengthTable) {
  struct Case {
    double w, single, dbl;
  };
  // With L the head's side, the single value is L + 3w and the double 3L: at width 4, 15.935 + 12
  // = 27.935 and 3 x 15.935 = 47.805. The factor in L is 3 at widths 1 and 2, 2.6 at 3, 2.3 at 4,
  // 2.1 at 5 and 2 at 6. Widths 2.5 and 3.0001 use 2, so the last row shows that a width just off
  // 3 does not get the 2.6.
  const Case cases[] = {
      {1, 8.196, 15.588},
      {2, 16.392, 31.177},
      {2.5, 16.160, 25.981},
      {3, 22.510, 40.530},
      {4, 27.935, 47.805},
      {5, 33.187, 54.560},
      {6, 38.785, 62.354},
      {3.0001, 3.0001 * 2 * std::sqrt(3.0) + 9.0003, 3 * 3.0001 * 2 * std::sqrt(3.0)}};
  for (const auto& c : cases) {
    EXPECT_NEAR(arrow(LineType::SOLID_SINGLE, c.w)->getMinimumDrawableLength(), c.single, 1e-3)
        << c.w;
    EXPECT_NEAR(arrow(LineType::HOLLOW_SINGLE, c.w)->getMinimumDrawableLength(), c.single, 1e-3)
        << c.w;
    EXPECT_NEAR(arrow(LineType::SOLID_DOUBLE, c.w)->getMinimumDrawableLength(), c.dbl, 1e-3) << c.w;
    EXPECT_NEAR(arrow(LineType::HOLLOW_DOUBLE, c.w)->getMinimumDrawableLength(), c.dbl, 1e-3)
        << c.w;
  }
  EXPECT_EQ(arrow(LineType::LINE, 4)->getMinimumDrawableLength(), 20);
}

TEST_F(FGraphicArrowLineTest, WrongKindDrawsNothing) {
  auto a = arrow(LineType::LINE);
  const QImage img = render(*a);
  EXPECT_TRUE(blank(img, 100, 50));
  EXPECT_TRUE(a->linePath.isEmpty());
}

TEST_F(FGraphicArrowLineTest, ZeroLengthSolidArrowPointsAlongX) {
  auto a = arrow(LineType::SOLID_DOUBLE, 4, {100, 50}, {100, 50});
  render(*a);
  const QRectF head = a->headPath.boundingRect();
  // With no direction to follow, the axis falls back to x. Both tips sit at 100 and the heads open
  // opposite ways, so the box reaches about 13.8 to each side.
  EXPECT_NEAR(head.left(), 100 - 4 * 2.3 * std::sqrt(3.0) * std::cos(M_PI / 6), 1e-9);
  EXPECT_NEAR(head.right(), 100 + 4 * 2.3 * std::sqrt(3.0) * std::cos(M_PI / 6), 1e-9);
}

TEST_F(FGraphicArrowLineTest, BoundCoversHeadsWithTwiceTheWidth) {
  auto a = arrow(LineType::SOLID_SINGLE, 4);
  render(*a);
  const double wing = 4 * 2.3 * std::sqrt(3.0);
  const QRectF b = a->getBound();
  EXPECT_NEAR(b.left(), 30 - 8, 1e-9);
  EXPECT_NEAR(b.right(), 170 + 8, 1e-9);
  // A wing tip lies L x sin 30°, about 7.97, off the axis; the margin of 8 is twice the stroke
  // width.
  EXPECT_NEAR(b.top(), 50 - wing / 2 - 8, 1e-9);
  EXPECT_NEAR(b.bottom(), 50 + wing / 2 + 8, 1e-9);
  a->transform(Matrix4::diagonal3Values(2, 1));
  const QRectF scaled = a->getBound();  // mapped boxes, width by the larger scale
  // The start goes to 30 x 2 = 60 and the margin of 8 doubles to 16. It doubles for the top as
  // well, although y is not scaled.
  EXPECT_NEAR(scaled.left(), 60 - 16, 1e-9);
  EXPECT_NEAR(scaled.top(), 50 - wing / 2 - 16, 1e-9);
}

TEST_F(FGraphicArrowLineTest, HitTestsIgnoreTheHeads) {
  auto a = arrow(LineType::SOLID_DOUBLE, 4);
  render(*a);
  EXPECT_FALSE(a->isTouchRectIntersectWithLine(rect(150, 38, 158, 45)));  // a wing only
  EXPECT_TRUE(a->isTouchRectIntersectWithLine(rect(150, 38, 158, 51)));   // reaches the segment
  // The solid segment is drawn only to about 159.07, so a hit from 165 on shows that the end point
  // counts and not the shortened linePath.
  EXPECT_TRUE(a->isTouchRectIntersectWithLine(rect(165, 45, 175, 55)));   // holds the end
  EXPECT_FALSE(a->isTouchRectIntersectWithLine(rect(0, 45, 29.9, 55)));
  // The start on the right side is not inside, but the segment meets that side.
  EXPECT_TRUE(a->isTouchRectIntersectWithLine(rect(0, 45, 30, 55)));
  EXPECT_TRUE(a->intersect({100, 40}, {100, 60}));
  EXPECT_FALSE(a->intersect({158, 40}, {158, 47}));  // through a wing only
  EXPECT_TRUE(a->intersectPath(box(160, 40, 180, 60)));
  EXPECT_FALSE(a->intersectPath(box(150, 38, 158, 45)));
}

TEST_F(FGraphicArrowLineTest, TransformEndMovesTheHitTestsAndLength) {
  auto a = arrow(LineType::HOLLOW_SINGLE, 4);
  EXPECT_DOUBLE_EQ(a->getLineLength(), 140);
  // The right-hand matrix applies first: x is halved, then y moves by 30, so the ends land on (15,
  // 80) and (85, 80). The original points stay as set, which the last check confirms.
  a->transform(Matrix4::translationValues(0, 30) * Matrix4::diagonal3Values(0.5, 1));
  a->transformEnd();
  EXPECT_DOUBLE_EQ(a->getLineLength(), 70);
  EXPECT_TRUE(a->isTouchRectIntersectWithLine(rect(40, 70, 60, 90)));
  EXPECT_FALSE(a->isTouchRectIntersectWithLine(rect(90, 40, 110, 60)));
  EXPECT_EQ(a->points[1], norm(170, 50));
}

TEST_F(FGraphicArrowLineTest, PropsModifyAndClone) {
  auto a = arrow(LineType::SOLID_SINGLE, 6);
  EXPECT_EQ(a->getProps()["lineType"], 1);
  a->modify(Json{{"lineType", "3"}});
  EXPECT_EQ(a->lineType, LineType::HOLLOW_SINGLE);
  a->modify(Json{{"lineType", "HOLLOW_DOUBLE"}, {"color", "#FF0000"}, {"alpha", "80"}});
  EXPECT_EQ(a->lineType, LineType::HOLLOW_DOUBLE);
  EXPECT_EQ(a->headPaint.color, QColor(255, 0, 0));
  EXPECT_EQ(a->alpha, 80);
  a->gid = "g_2_XYZ_9";
  a->transform(Matrix4::translationValues(10, 0));
  auto copy = std::dynamic_pointer_cast<FGraphicArrowLine>(a->clone());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->gid.starts_with("g_2_XYZ_9_c_"));
  EXPECT_EQ(copy->lineType, LineType::HOLLOW_DOUBLE);
  // The alpha of 80 set above is not carried over to the copy.
  EXPECT_EQ(copy->alpha, 255);
  EXPECT_EQ(copy->baseStrokeSize, 6);
  EXPECT_FALSE(copy->headPath.isEmpty());  // built by the copy
  EXPECT_EQ(copy->transformedPoints[0], norm(40, 50));
  a->modify(Json{{"lineType", 2.5}});  // neither code nor text
  EXPECT_EQ(a->lineType, LineType::LINE);
}

}  // namespace
