/*
 * Checks a two-point line as drawn pixels, as a bound and as a target for eraser, pick segment and
 * lasso. Two sets of points matter: points is what gets drawn through the matrix,
 * transformedPoints is what the hit tests read, and transformEnd carries a transform over to the
 * latter. The stroke width is derived from the base size at every draw, and the hit tests leave it
 * out of account.
 */
#include "graphic/f_graphic_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicLineTest : public ShapeTest {
 protected:
  // A line from pixel (x0, y0) to (x1, y1).
  static std::shared_ptr<FGraphicLine> line(double x0, double y0, double x1, double y1,
                                            double size = 4) {
    auto l = std::make_shared<FGraphicLine>();
    l->setStrokeSize(size);
    l->points = {norm(x0, y0), norm(x1, y1)};
    // Setting the points directly does not fill the hit-test copy, so the helper does it; without
    // this line the hit tests would not see the segment.
    l->transformedPoints = l->points;
    return l;
  }
};

TEST_F(FGraphicLineTest, DrawsWithRoundEndsAndAlpha) {
  auto l = line(40, 50, 160, 50, 10);
  l->setStrokeColor(QColor(255, 0, 0));
  QImage img = render(*l);
  EXPECT_EQ(img.pixel(100, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(100, 53), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(37, 50), qRgb(255, 0, 0));  // the round end reaches past the start
  // The pixel's middle is about 5.7 from the end point (40, 50), just beyond the cap's radius of
  // 5; a square cap would have covered it.
  EXPECT_TRUE(blank(img, 36, 54));                // but is round, not square
  EXPECT_TRUE(blank(img, 100, 57));

  l->modify(Json{{"alpha", 127}});
  img = render(*l);
  const QColor c = img.pixelColor(100, 50);
  EXPECT_EQ(c.red(), 255);
  EXPECT_NEAR(c.green(), 128, 2);               // half red over white
  EXPECT_EQ(l->getStrokeColor().alpha(), 127);  // the paint keeps the alpha
}

TEST_F(FGraphicLineTest, EqualPointsDrawADot) {
  auto l = line(100, 50, 100, 50, 10);
  const QImage img = render(*l);
  EXPECT_TRUE(inked(img, 100, 50));
  // Half the width of 10 is painted around the point, so ink reaches x = 105.
  EXPECT_TRUE(inked(img, 103, 50));
  EXPECT_TRUE(blank(img, 107, 50));
}

TEST_F(FGraphicLineTest, StrokeFollowsTheSizeRatioAtEveryDraw) {
  auto& g = GlobalDataManager::instance();
  g.screenWidth = 400;  // ratio 0.5
  auto l = line(40, 50, 160, 50, 8);
  render(*l);
  EXPECT_DOUBLE_EQ(l->getStrokeSize(), 4);
  EXPECT_EQ(l->getBound(), QRectF(QPointF(36, 46), QPointF(164, 54)));
  g.screenWidth = kW;  // ratio 1
  render(*l);
  // Back to 8, not 4: the width comes from the stored base and not from the last drawn width.
  EXPECT_DOUBLE_EQ(l->getStrokeSize(), 8);
}

TEST_F(FGraphicLineTest, BoundLagsUntilDrawnAndFollowsRotation) {
  auto l = line(40, 50, 160, 50, 4);
  EXPECT_EQ(l->getBound(), QRectF(QPointF(-4, -4), QPointF(4, 4)));  // never drawn: empty path
  render(*l);
  // A quarter turn about (100, 50): the box turns upright, the width stays w.
  Matrix4 m = Matrix4::translationValues(100, 50) * Matrix4::rotationZ(M_PI / 2) *
              Matrix4::translationValues(-100, -50);
  l->transform(m);
  const QRectF b = l->getBound();
  // The line turns onto x = 100 from y = -10 to 110, and the margin of 4 is added around that.
  EXPECT_NEAR(b.left(), 96, 1e-9);
  EXPECT_NEAR(b.right(), 104, 1e-9);
  EXPECT_NEAR(b.top(), -14, 1e-9);
  EXPECT_NEAR(b.bottom(), 114, 1e-9);
}

TEST_F(FGraphicLineTest, EraserRectangleTable) {
  auto l = line(40, 50, 160, 50);
  struct Case {
    QRectF r;
    bool hit;
    const char* why;
  };
  // Two tests combine: an end inside the rectangle, with left and top sides counting as inside but
  // right and bottom not, or a meeting with one of the four sides. The stroke does not count: the
  // rectangle from y = 51 misses although ink reaches 52.
  const Case cases[] = {
      {rect(30, 40, 50, 60), true, "start inside"},
      {rect(90, 40, 110, 60), true, "crosses top and bottom"},
      {rect(0, 0, 40, 50), true, "start on the right side, bottom: the side test touches"},
      {rect(160, 50, 170, 60), true, "end on the top-left corner: inside"},
      {rect(40, 50, 160, 60), true, "lying along the top side with ends inside"},
      {rect(60, 40, 80, 50), true, "along the bottom side past both corners: meets the side ends"},
      {rect(60, 51, 80, 60), false, "below"},
      {rect(170, 40, 180, 60), false, "beyond the end"},
  };
  for (const auto& c : cases) EXPECT_EQ(l->isTouchRectIntersectWithLine(c.r), c.hit) << c.why;

  auto along = line(65, 50, 75, 50);
  // Both ends are on the excluded bottom side, parallel lines do not count as meeting, and the
  // line stops short of the left and right sides.
  EXPECT_FALSE(along->isTouchRectIntersectWithLine(rect(60, 40, 80, 50)));  // on the bottom side
  EXPECT_TRUE(along->isTouchRectIntersectWithLine(rect(60, 50, 80, 60)));   // on the top side

  auto dot = line(100, 50, 100, 50);
  EXPECT_TRUE(dot->isTouchRectIntersectWithLine(rect(90, 40, 110, 60)));
  // A line without length can be hit by containment alone, and the right side is outside.
  EXPECT_FALSE(dot->isTouchRectIntersectWithLine(rect(90, 40, 100, 60)));  // on the right side
}

TEST_F(FGraphicLineTest, PickBySegmentAndLasso) {
  auto l = line(40, 50, 160, 50);
  EXPECT_TRUE(l->intersect({100, 0}, {100, 100}));
  EXPECT_TRUE(l->intersect({160, 50}, {170, 0}));   // touching an end
  EXPECT_TRUE(l->intersect({150, 50}, {180, 50}));  // collinear overlap
  EXPECT_FALSE(l->intersect({170, 50}, {180, 50}));
  EXPECT_FALSE(l->intersect({100, 51}, {100, 100}));
  // A lasso has to hold an end of the line; crossing its middle is not enough.
  EXPECT_TRUE(l->intersectPath(box(150, 40, 170, 60)));  // holds the end
  EXPECT_FALSE(l->intersectPath(box(80, 40, 120, 60)));  // the middle only
}

TEST_F(FGraphicLineTest, TransformEndMovesTheHitTests) {
  auto l = line(40, 50, 160, 50);
  l->transform(Matrix4::translationValues(0, 30));
  // The pick segment crosses y = 50 but stops short of y = 80, so it tells the old place from the
  // new.
  EXPECT_TRUE(l->intersect({100, 0}, {100, 60}));  // not yet: hit tests see the old place
  l->transformEnd();
  EXPECT_FALSE(l->intersect({100, 0}, {100, 60}));
  EXPECT_TRUE(l->intersect({100, 70}, {100, 90}));
  EXPECT_TRUE(l->isTouchRectIntersectWithLine(rect(90, 75, 110, 85)));
  EXPECT_FALSE(l->isTouchRectIntersectWithLine(rect(90, 45, 110, 55)));
  EXPECT_EQ(l->points[0], norm(40, 50));  // the drawn geometry stays
  const QImage img = render(*l);
  EXPECT_TRUE(inked(img, 100, 80));
  EXPECT_TRUE(blank(img, 100, 50));
}

TEST_F(FGraphicLineTest, LengthUsesTheDrawerNotTheCanvas) {
  auto l = line(0, 0, 120, 90);
  EXPECT_DOUBLE_EQ(l->getLineLength(), 150);
  GlobalDataManager::instance().isInfinity = true;
  l->setCanvasSize(100, 50);
  // With the canvas size of 100 x 50 both sides would halve and the length would be 75.
  EXPECT_DOUBLE_EQ(l->getLineLength(), 150);
}

TEST_F(FGraphicLineTest, CloneCopiesGeometryStyleAndMatrices) {
  auto l = line(40, 50, 160, 50, 6);
  l->setStrokeColor(QColor(0, 0, 255));
  l->modify(Json{{"alpha", 80}});
  l->transform(Matrix4::translationValues(0, 20));
  l->transformEnd();
  auto copy = std::dynamic_pointer_cast<FGraphicLine>(l->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->points, l->points);
  EXPECT_EQ(copy->transformedPoints, l->transformedPoints);
  EXPECT_EQ(copy->baseStrokeSize, 6);
  EXPECT_EQ(copy->alpha, 255);  // not copied
  // The copied colour is opaque too, although the source was drawn with alpha 80.
  EXPECT_EQ(copy->getStrokeColor(), QColor(0, 0, 255));
  ASSERT_TRUE(copy->relativeMatrix);
  EXPECT_EQ(*copy->transformMatrix, *l->transformMatrix);
  // The moved line is at y = 70, so the copy must have taken over the transformed points as well.
  EXPECT_TRUE(copy->intersect({100, 60}, {100, 80}));
  EXPECT_TRUE(copy->children.empty());
}

TEST_F(FGraphicLineTest, ZeroPixelScaleLeavesTheHitGeometryAlone) {
  auto l = line(40, 50, 160, 50);
  GlobalDataManager::instance().isInfinity = true;  // no canvas size: scale 0
  l->transform(Matrix4::translationValues(0, 30));
  l->transformEnd();
  // Turning pixels back into fractions would divide by the zero scale, so transformEnd has to keep
  // the old points.
  EXPECT_EQ(l->transformedPoints[0], norm(40, 50));
  EXPECT_FALSE(std::isnan(l->transformedPoints[1].x()));
}

}  // namespace
