/*
 * Draws capsules into a small image and samples single pixels, then puts the eraser, point and
 * lasso questions to the same kind of shape, so that drawn and hit-tested geometry are both pinned
 * down. Positions are mostly written in pixels and turned into fractions of the drawer before they
 * reach the shape. Stroke widths depend on the ratio of drawer to screen size, which the tests
 * change through the shared GlobalDataManager. A transform reaches the hit tests through
 * transformedRect, after transformEnd.
 */
#include "graphic/f_graphic_capsule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicCapsuleTest : public ShapeTest {
 protected:
  static std::shared_ptr<FGraphicCapsule> capsule(
      QRectF pixels, FShapeTransparentType type = FShapeTransparentType::fullyTransparent,
      double size = 4) {
    auto c = std::make_shared<FGraphicCapsule>();
    c->setStrokeSize(size);
    c->setShapeType(type.value());
    c->setCapsuleRect(
        QRectF(norm(pixels.left(), pixels.top()), norm(pixels.right(), pixels.bottom())));
    return c;
  }
};

TEST_F(FGraphicCapsuleTest, CornersAreRoundedByAFifthOfTheShorterSide) {
  using T = FShapeTransparentType;
  // 100 x 50: corner radius 10 (centre of the top-left arc at (60, 35)).
  QImage img = render(*capsule(rect(50, 25, 150, 75), T::solid));
  // The middle of pixel (51, 26) is about 12 from the arc's centre, beyond the radius of 10; that
  // of (56, 31) is about 5 from it.
  EXPECT_TRUE(blank(img, 51, 26));
  EXPECT_TRUE(inked(img, 56, 31));
  EXPECT_TRUE(inked(img, 51, 50));
  // 100 x 100 is a rounded square (radius 20), not a circle.
  auto& g = GlobalDataManager::instance();
  g.setDrawerHeight(200);
  g.screenHeight = 200;
  img = QImage(200, 200, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    auto sq = std::make_shared<FGraphicCapsule>();
    sq->setShapeType(T::solid);
    sq->setCapsuleRect(rect(0.25, 0.25, 0.75, 0.75));
    QPainter p(&img);
    sq->draw(p);
  }
  // The arc's centre is (70, 70): pixel (53, 53) lies about 23 from it, beyond radius 20, while
  // (60, 60) lies about 13 from it.
  EXPECT_TRUE(blank(img, 53, 53));
  EXPECT_TRUE(inked(img, 60, 60));  // outside a circle of radius 50
}

TEST_F(FGraphicCapsuleTest, FillModesAndDegenerateWidth) {
  using T = FShapeTransparentType;
  struct Case {
    T type;
    bool centre, outsideEdge;
  };
  const Case cases[] = {{T::fullyTransparent, false, true},
                        {T::semiTransparent, true, true},
                        {T::solid, true, false}};
  for (const auto& c : cases) {
    const QImage img = render(*capsule(rect(50, 25, 150, 75), c.type));
    // White has a grey value of 255, so the limit of 200 lets a half-transparent fill count as
    // filled too.
    EXPECT_EQ(inked(img, 100, 50) || qGray(img.pixel(100, 50)) < 200, c.centre) << c.type.name();
    // A stroke 4 wide on the edge at y = 25 covers 23 to 27; the solid capsule shows no ink above
    // 25.
    EXPECT_EQ(inked(img, 100, 23), c.outsideEdge) << c.type.name();  // the stroke's outer half
    EXPECT_TRUE(blank(img, 100, 20)) << c.type.name();
  }
  // A rectangle without width must still leave a line as wide as the stroke, here 2 to each side
  // of x = 100.
  const QImage line = render(*capsule(rect(100, 20, 100, 80)));
  EXPECT_TRUE(inked(line, 100, 50));
  EXPECT_TRUE(blank(line, 105, 50));
}

TEST_F(FGraphicCapsuleTest, StrokeRefreshAndImmediateBound) {
  auto c = capsule(rect(50, 25, 150, 75), FShapeTransparentType::fullyTransparent, 4);
  // The margin is the whole stroke width, not half of it: 50 - 4 = 46 and 25 - 4 = 21.
  EXPECT_EQ(c->getBound(), rect(46, 21, 154, 79));
  c->setCapsuleRect(QRectF(norm(60, 30), norm(140, 70)));  // the outline follows at once
  EXPECT_EQ(c->getBound(), rect(56, 26, 144, 74));
  GlobalDataManager::instance().screenWidth = 400;  // ratio 0.5
  render(*c);
  // Drawing derives the width from the base size: 4 x 200 / 400.
  EXPECT_DOUBLE_EQ(c->getStrokeSize(), 2);
}

TEST_F(FGraphicCapsuleTest, EraserCornerCount) {
  // What counts is how many corners of the rectangle lie in the capsule: some but not all hit the
  // outline, all four hit just a filled shape, none is a miss even if the rectangle crosses it.
  // Corner (52, 27) is 11.3 from (60, 35), so the rounding leaves it outside.
  expectEraserHits(
      {
          {rect(90, 40, 110, 60), false, true, "wholly inside"},
          {rect(140, 40, 160, 60), true, true, "straddles the right side"},
          {rect(40, 45, 160, 55), false, false, "crosses, corners outside"},
          {rect(50.5, 25.5, 52, 27), false, false, "in the cut-off corner"},
          {rect(0, 0, 40, 20), false, false, "apart"},
      },
      [](FShapeTransparentType type, QRectF r) {
        return capsule(rect(50, 25, 150, 75), type)->isTouchRectIntersectWithLine(r);
      });
}

TEST_F(FGraphicCapsuleTest, PickByPointsAndLassoOverlap) {
  auto c = capsule(rect(50, 25, 150, 75));
  EXPECT_TRUE(c->intersect({0, 0}, {100, 50}));  // the second point alone
  EXPECT_FALSE(c->intersect({0, 0}, {51, 26}));  // the rounded-off corner
  // A thin lasso through the top edge encloses no corner of the capsule, yet overlaps it.
  EXPECT_TRUE(c->intersectPath(polygon({{95, 5}, {105, 5}, {100, 40}})));
  EXPECT_FALSE(c->intersectPath(polygon({{95, 5}, {105, 5}, {100, 20}})));
}

TEST_F(FGraphicCapsuleTest, RotatedCapsuleIsHitTestedAsItsUprightBox) {
  auto& g = GlobalDataManager::instance();
  g.setDrawerWidth(400);
  g.setDrawerHeight(400);
  g.screenWidth = 400;
  g.screenHeight = 400;
  auto c = std::make_shared<FGraphicCapsule>();
  c->setShapeType(FShapeTransparentType::solid);
  c->setCapsuleRect(rect(0.25, 0.375, 0.75, 0.625));  // 200 x 100 about (200, 200)
  EXPECT_FALSE(c->isTouchRectIntersectWithLine(rect(138, 108, 142, 112)));
  // The rightmost matrix acts first: the centre moves to the origin, the turn follows, then the
  // way back.
  c->transform(Matrix4::translationValues(200, 200) * Matrix4::rotationZ(M_PI / 4) *
               Matrix4::translationValues(-200, -200));
  c->transformEnd();
  // A 200 x 100 box turned by 45 degrees needs (200 + 100) / sqrt(2), about 212, in both
  // directions.
  EXPECT_NEAR(c->transformedRect.width() * 400, 300 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(c->transformedRect.height() * 400, 300 / std::sqrt(2.0), 1e-9);
  // Outside the drawn capsule, inside its upright box.
  EXPECT_TRUE(c->isTouchRectIntersectWithLine(rect(138, 108, 142, 112)));
  EXPECT_TRUE(c->intersect({140, 110}, {140, 110}));
  // The transform leaves the original rectangle alone; only the hit-test copy has moved.
  EXPECT_EQ(c->rect, rect(0.25, 0.375, 0.75, 0.625));
}

TEST_F(FGraphicCapsuleTest, CloneCopiesRectStyleAndMatrices) {
  auto c = capsule(rect(50, 25, 150, 75), FShapeTransparentType::solid, 5);
  c->gid = "g_4_QQQ_7";
  c->transform(Matrix4::translationValues(20, 0));
  c->transformEnd();
  auto copy = std::dynamic_pointer_cast<FGraphicCapsule>(c->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->rect, c->rect);
  EXPECT_EQ(copy->transformedRect, c->transformedRect);
  EXPECT_EQ(copy->shapeType, FShapeTransparentType::solid);
  EXPECT_EQ(copy->baseStrokeSize, 5);
  EXPECT_EQ(*copy->relativeMatrix, *c->relativeMatrix);
  auto plain = std::dynamic_pointer_cast<FGraphicCapsule>(capsule(rect(0, 0, 10, 10))->clone());
  ASSERT_TRUE(plain->transformMatrix);  // identity when the source had none
  EXPECT_TRUE(plain->transformMatrix->isIdentity());
}

}  // namespace
