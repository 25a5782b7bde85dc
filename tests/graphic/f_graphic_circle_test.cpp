/*
 * Checks a circle's pixels, bound and hit tests, and what a clone or a rejected change leaves
 * behind. Centre and radius are fractions, and the radius is scaled by the smaller drawer side.
 * The pixel outline, and with it the bound, is rebuilt by drawing or by updateDrawingCoordinates,
 * so setCircle alone does not move it. Hit tests work on a separate transformed centre and radius,
 * which transformEnd brings up to date.
 */
#include "graphic/f_graphic_circle.h"

#include <gtest/gtest.h>

#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicCircleTest : public ShapeTest {
 protected:
  // Radius 30 pixels about (100, 50), 4 wide.
  static std::shared_ptr<FGraphicCircle> circle(
      FShapeTransparentType type = FShapeTransparentType::fullyTransparent) {
    auto c = std::make_shared<FGraphicCircle>();
    c->setStrokeColor(QColor(0, 0, 255));
    c->setStrokeSize(4);
    c->setShapeType(type.value());
    // With a drawer 100 high, 0.3 of the smaller side gives the 30 pixels.
    c->setCircle(0.3, 0.5, 0.5);
    return c;
  }
};

TEST_F(FGraphicCircleTest, FillModes) {
  using T = FShapeTransparentType;
  struct Case {
    T type;
    QRgb centre;
    bool outlineOutside;  // the stroke reaches beyond the radius
  };
  const Case cases[] = {
      {T::fullyTransparent, qRgb(255, 255, 255), true},
      {T::semiTransparent, qRgb(128, 128, 255), true},
      {T::solid, qRgb(0, 0, 255), false},
  };
  for (const auto& c : cases) {
    auto g = circle(c.type);
    const QImage img = render(*g);
    const QColor centre = img.pixelColor(100, 50);
    // Red tells the fills apart (255, 128, 0), while blue is 255 on white as well as on the
    // circle; the tolerance of 2 absorbs rounding in the blend.
    EXPECT_NEAR(centre.red(), qRed(c.centre), 2) << c.type.name();
    EXPECT_EQ(centre.blue(), 255) << c.type.name();
    EXPECT_EQ(img.pixel(128, 50), qRgb(0, 0, 255)) << c.type.name();  // at the outline
    // The stroke spans x 128 to 132 about the outline at 130, so column 131 is inked by its outer
    // half alone.
    EXPECT_EQ(inked(img, 131, 50), c.outlineOutside) << c.type.name();
    EXPECT_TRUE(blank(img, 134, 50)) << c.type.name();
  }
}

TEST_F(FGraphicCircleTest, RadiusFollowsTheSmallerDrawerSide) {
  auto& g = GlobalDataManager::instance();
  g.setDrawerWidth(1600);
  g.setDrawerHeight(900);
  auto c = std::make_shared<FGraphicCircle>();
  c->setCircle(0.1, 0.5, 0.5);
  c->updateDrawingCoordinates();
  // The smaller side is the height: 2 x 0.1 x 900 = 180. At 800 wide the width takes over and
  // gives 160. No stroke size was set, and none shows in the bound.
  EXPECT_DOUBLE_EQ(c->getBound().width(), 180);
  g.setDrawerWidth(800);
  c->updateDrawingCoordinates();
  EXPECT_DOUBLE_EQ(c->getBound().width(), 160);
  EXPECT_DOUBLE_EQ(c->getBound().height(), 160);  // still round
}

// Drawn, the width is the base size at the ratio of the moment: a board that loaded the circle
// before it knew the shared screen size draws it as wide as the author does.
TEST_F(FGraphicCircleTest, StrokeFollowsTheSizeRatioWhenDrawn) {
  auto c = circle();
  GlobalDataManager::instance().screenWidth = 400;  // ratio 0.5
  render(*c);
  EXPECT_DOUBLE_EQ(c->strokePaint.strokeWidth, 2);
  // The base was fixed by the call in circle(), so this width lasts until the next draw goes back
  // to 4 x 0.5.
  c->setStrokeSize(6);  // the base stays 4, the width is 6 x 0.5
  EXPECT_DOUBLE_EQ(c->baseStrokeSize, 4);
  EXPECT_DOUBLE_EQ(c->strokePaint.strokeWidth, 3);
  render(*c);
  EXPECT_DOUBLE_EQ(c->strokePaint.strokeWidth, 2);
}

TEST_F(FGraphicCircleTest, BoundLagsUntilDrawn) {
  auto c = circle();
  render(*c);
  // Radius 30 plus the full stroke width of 4 gives 34 on each side of (100, 50).
  EXPECT_EQ(c->getBound(), rect(66, 16, 134, 84));
  c->setCircle(0.1, 0.5, 0.5);
  EXPECT_EQ(c->getBound(), rect(66, 16, 134, 84));
  render(*c);
  EXPECT_EQ(c->getBound(), rect(86, 36, 114, 64));
}

TEST_F(FGraphicCircleTest, EraserCornerCount) {
  // Rectangle corners within 30 of (100, 50) are counted. For 120 to 140 across, the left corners
  // are about 22 away and the right ones about 41, so the outline is hit; for 60 to 140 the
  // nearest corner is 40.3 away and nothing is hit.
  expectEraserHits(
      {
          {rect(90, 40, 110, 60), false, true, "wholly inside"},
          {rect(120, 40, 140, 60), true, true, "two corners inside"},
          {rect(60, 45, 140, 55), false, false, "crosses the outline, corners all outside"},
          {rect(150, 0, 190, 40), false, false, "apart"},
          {rect(0, 0, 200, 100), false, false, "around it"},
      },
      [](FShapeTransparentType type, QRectF r) { return circle(type)->intersectRegion(r); });
}

TEST_F(FGraphicCircleTest, PickByPointsAndLasso) {
  auto c = circle();
  EXPECT_TRUE(c->intersect({130, 50}, {0, 0}));  // on the circle counts
  EXPECT_TRUE(c->intersect({0, 0}, {100, 50}));  // the second point alone
  EXPECT_FALSE(c->intersect({130.01, 50}, {0, 0}));
  // A lasso picks the circle by its centre, however much or little of the outline it covers.
  EXPECT_TRUE(c->intersectPath(box(95, 45, 105, 55)));  // holds the centre
  EXPECT_FALSE(c->intersectPath(box(60, 0, 140, 30)));  // covers the outline only
}

TEST_F(FGraphicCircleTest, ScaledCircleStaysACircleForHitTests) {
  auto c = circle();
  c->transform(Matrix4::translationValues(100, 50) * Matrix4::diagonal3Values(2, 1) *
               Matrix4::translationValues(-100, -50));
  c->transformEnd();
  // The radius takes the horizontal factor 2, so 0.3 becomes 0.6, or 60 pixels.
  EXPECT_DOUBLE_EQ(c->transformedRadius, 0.6);
  // The point is 55 below the centre: inside 60, but far outside the drawn ellipse, which is 30
  // high from its centre.
  EXPECT_TRUE(c->intersect({100, 105}, {0, 0}));  // the larger circle, not the ellipse
  const QImage img = render(*c);
  EXPECT_TRUE(inked(img, 159, 50));  // drawn as an ellipse twice as wide
  EXPECT_TRUE(blank(img, 100, 85));
}

TEST_F(FGraphicCircleTest, TransformEndMovesTheHitTests) {
  auto c = circle(FShapeTransparentType::solid);
  c->transform(Matrix4::translationValues(50, 0));
  // Until transformEnd the old centre counts: (80, 50) is 20 from x = 100, but 70 from the new x =
  // 150.
  EXPECT_TRUE(c->intersect({80, 50}, {80, 50}));
  c->transformEnd();
  EXPECT_FALSE(c->intersect({80, 50}, {80, 50}));
  EXPECT_TRUE(c->intersect({170, 50}, {170, 50}));
  EXPECT_TRUE(c->intersectRegion(rect(140, 40, 160, 60)));
  EXPECT_FALSE(c->intersectRegion(rect(90, 40, 110, 60)));
  // getCenter gives the untransformed centre, so it cannot be used to find where the circle is now
  // drawn.
  EXPECT_EQ(c->getCenter(), QPointF(0.5, 0.5));
}

TEST_F(FGraphicCircleTest, CloneKeepsAnAbsentMatrixAbsent) {
  auto c = circle(FShapeTransparentType::semiTransparent);
  c->setStrokeColor(QColor(10, 20, 30, 100));
  c->gid = "g_3_AAA_1";
  auto copy = std::dynamic_pointer_cast<FGraphicCircle>(c->clone());
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->transformMatrix);
  EXPECT_FALSE(copy->relativeMatrix);
  EXPECT_EQ(copy->shapeType, FShapeTransparentType::semiTransparent);
  EXPECT_EQ(copy->getStrokeColor(), QColor(10, 20, 30));  // through the opaque colour text
  EXPECT_EQ(copy->radius, 0.3);
  // The source was never drawn, yet the copy has its outline built.
  EXPECT_FALSE(copy->path.isEmpty());
  c->transform(Matrix4::translationValues(5, 0));
  auto moved = std::dynamic_pointer_cast<FGraphicCircle>(c->clone());
  ASSERT_TRUE(moved->transformMatrix);
  // The copy's hit centre includes the move, 0.5 + 5 / 200, although transformEnd was not called
  // on the source.
  EXPECT_DOUBLE_EQ(moved->transformedCenterX, 0.525);
}

TEST_F(FGraphicCircleTest, UnknownFillCodeFails) {
  auto c = circle();
  EXPECT_THROW(c->setShapeType(3), std::invalid_argument);
  const QColor before = c->getStrokeColor();
  // The map holds a valid colour beside the unknown type, so modify has to check the type before
  // it applies anything.
  EXPECT_FALSE(c->modify(Json{{"color", "#FF0000"}, {"type", 3}}));
  EXPECT_EQ(c->getStrokeColor(), before);  // a bad map changes nothing
  EXPECT_EQ(c->shapeType, FShapeTransparentType::fullyTransparent);
}

}  // namespace
