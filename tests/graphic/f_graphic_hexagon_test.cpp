/*
 * Covers a six-point outline: fills, bound, stroke scaling, hit tests, cloning and the infinite
 * canvas. Drawing builds the pixel outline that the bound reads, while the hit tests use the
 * transformed vertices and need no drawing. Unlike the capsule and circle, the eraser rule here
 * looks at vertices and edges, not at the rectangle's corners.
 */
#include "graphic/f_graphic_hexagon.h"

#include <gtest/gtest.h>

#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicHexagonTest : public ShapeTest {
 protected:
  // Vertices (60, 50), (80, 20), (120, 20), (140, 50), (120, 80), (80, 80) in pixels.
  static std::shared_ptr<FGraphicHexagon> hexagon(
      FShapeTransparentType type = FShapeTransparentType::fullyTransparent, double size = 4) {
    auto h = std::make_shared<FGraphicHexagon>();
    h->setStrokeSize(size);
    h->setShapeType(type.value());
    h->setPathPoint(norm(60, 50), norm(80, 20), norm(120, 20), norm(140, 50), norm(120, 80),
                    norm(80, 80));
    return h;
  }
};

TEST_F(FGraphicHexagonTest, FillModes) {
  using T = FShapeTransparentType;
  struct Case {
    T type;
    bool centre, outsideEdge;
  };
  const Case cases[] = {{T::fullyTransparent, false, true},
                        {T::semiTransparent, true, true},
                        {T::solid, true, false}};
  for (const auto& c : cases) {
    const QImage img = render(*hexagon(c.type));
    // The grey limit of 200 counts a half-transparent fill as filled, since untouched white is
    // 255.
    EXPECT_EQ(qGray(img.pixel(100, 50)) < 200, c.centre) << c.type.name();
    // The top edge is at y = 20 and the stroke is 4 wide, so row 18 belongs to its outer half,
    // which a solid hexagon lacks.
    EXPECT_EQ(inked(img, 100, 18), c.outsideEdge) << c.type.name();
    EXPECT_TRUE(inked(img, 100, 21)) << c.type.name();
    EXPECT_TRUE(blank(img, 100, 15)) << c.type.name();
  }
}

TEST_F(FGraphicHexagonTest, BoundDescribesTheLastDrawnOutline) {
  auto h = hexagon(FShapeTransparentType::fullyTransparent, 4);
  EXPECT_EQ(h->getBound(), rect(-8, -8, 8, 8));  // never drawn: an empty outline at the origin
  render(*h);
  // The margin is twice the stroke width: 60 - 8 = 52 and 20 - 8 = 12.
  EXPECT_EQ(h->getBound(), rect(52, 12, 148, 88));
  h->setPathPoint(norm(0, 0), norm(10, 0), norm(10, 10), norm(0, 10), norm(0, 5), norm(5, 5));
  EXPECT_EQ(h->getBound(), rect(52, 12, 148, 88));
  auto fresh = std::make_shared<FGraphicHexagon>();
  fresh->setStrokeSize(2);
  fresh->transform(Matrix4::translationValues(50, 30));
  // The matrix applies even to an outline never built: the origin moves to (50, 30), with a margin
  // of 2 x 2 around it.
  EXPECT_EQ(fresh->getBound(), rect(46, 26, 54, 34));
}

TEST_F(FGraphicHexagonTest, StrokeFollowsTheSizeRatioAtEveryDraw) {
  auto h = hexagon(FShapeTransparentType::fullyTransparent, 8);
  GlobalDataManager::instance().screenWidth = 400;  // ratio 0.5
  // A changed ratio has no effect on the width until the next draw.
  EXPECT_DOUBLE_EQ(h->getStrokeSize(), 8);
  render(*h);
  EXPECT_DOUBLE_EQ(h->getStrokeSize(), 4);
}

TEST_F(FGraphicHexagonTest, EraserTable) {
  // Holding a vertex or meeting an edge hits every fill type. A rectangle wholly inside does
  // neither, so it needs a fill to be hit.
  expectEraserHits(
      {
          {rect(0, 0, 200, 100), true, true, "holds every vertex"},
          {rect(90, 40, 110, 60), false, true, "wholly inside"},
          {rect(70, 10, 90, 30), true, true, "holds a vertex"},
          {rect(95, 10, 105, 30), true, true, "crosses the top edge"},
          {rect(139, 45, 140, 55), true, true, "vertex on the right side, its edges meet it"},
          {rect(150, 40, 170, 60), false, false, "apart"},
      },
      [](FShapeTransparentType type, QRectF r) {
        return hexagon(type)->isTouchRectIntersectWithLine(r);
      });
  // The top edge lies along the bottom side (no crossing of its own, vertices not inside), but
  // the edges that end on that side meet it.
  EXPECT_TRUE(hexagon()->isTouchRectIntersectWithLine(rect(70, 10, 130, 20)));
  EXPECT_FALSE(hexagon()->isTouchRectIntersectWithLine(rect(70, 10, 130, 19.9)));
}

TEST_F(FGraphicHexagonTest, PickByPointsAndLasso) {
  auto h = hexagon();
  EXPECT_TRUE(h->intersect({0, 0}, {100, 50}));
  // At y = 25 the left edge has reached x = 76.7, so x = 65 is still outside.
  EXPECT_FALSE(h->intersect({0, 0}, {65, 25}));  // in the box, outside the outline
  // A lasso picks by vertices: this box holds (140, 50), while the next one covers just the
  // middle.
  EXPECT_TRUE(h->intersectPath(box(130, 40, 150, 60)));
  EXPECT_FALSE(h->intersectPath(box(90, 40, 110, 60)));  // no vertex inside
}

TEST_F(FGraphicHexagonTest, TransformEndMovesTheHitTestsAndCloneFollows) {
  auto h = hexagon(FShapeTransparentType::solid);
  h->gid = "g_5_HEX_0";
  // Scaling is rightmost and acts first; in the other order the centre would land at y = 30
  // instead of 35.
  h->transform(Matrix4::translationValues(0, 10) * Matrix4::diagonal3Values(0.5, 0.5));
  h->transformEnd();
  EXPECT_TRUE(h->intersect({50, 35}, {50, 35}));  // (100, 50) halved, moved down 10
  EXPECT_FALSE(h->intersect({100, 50}, {100, 50}));
  EXPECT_TRUE(h->isTouchRectIntersectWithLine(rect(45, 30, 55, 40)));
  auto copy = std::dynamic_pointer_cast<FGraphicHexagon>(h->clone());
  ASSERT_TRUE(copy);
  // A copy gets an id of its own that begins with the source's id.
  EXPECT_TRUE(copy->gid.starts_with("g_5_HEX_0_c_"));
  EXPECT_EQ(copy->points, h->points);
  EXPECT_EQ(copy->transformedPoints, h->transformedPoints);
  EXPECT_EQ(copy->baseStrokeSize, 4);
  EXPECT_EQ(copy->shapeType, FShapeTransparentType::solid);
  EXPECT_FALSE(copy->path.isEmpty());  // a copy has its outline built
}

TEST_F(FGraphicHexagonTest, InfiniteCanvasErasesWhereItIsDrawn) {
  GlobalDataManager::instance().isInfinity = true;
  auto h = hexagon(FShapeTransparentType::solid);
  // On the infinite canvas positions scale by the canvas size and not the drawer, so the centre
  // (100, 50) lands at (50, 25).
  h->setCanvasSize(kW / 2, kH / 2);  // drawn at half the scale
  const QImage img = render(*h);
  EXPECT_TRUE(inked(img, 50, 25));
  EXPECT_TRUE(blank(img, 100, 60));
  // The eraser has to use the same scale as drawing, or it would miss what is visible and hit
  // empty space.
  EXPECT_TRUE(h->isTouchRectIntersectWithLine(rect(45, 20, 55, 30)));
  EXPECT_FALSE(h->isTouchRectIntersectWithLine(rect(95, 55, 105, 65)));
}

}  // namespace
