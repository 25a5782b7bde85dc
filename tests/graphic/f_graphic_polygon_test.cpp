/*
 * Runs one set of tests over a triangle, a quadrilateral and a pentagon through their common
 * polygon type. Each parameter gives vertices in pixels of a 200 by 100 canvas and a function that
 * turns them into fractions and calls the shape's own setter; the fixture then applies stroke size
 * and fill. The tests compare bounds, rendered pixels, eraser, pick and lasso hits, transforms and
 * clones with those pixel values. Two further tests use fixed shapes for line joins and
 * self-crossing outlines.
 */
#include "graphic/f_graphic_polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_triangle.h"
#include "tests/graphic/shape_test_support.h"

namespace {

struct PolygonKind {
  const char* name;
  int type;
  double boundFactor;
  std::vector<QPointF> pixels;  // all hold the rectangle (90, 50)-(110, 65)
  std::function<std::shared_ptr<FGraphicPolygon>(const std::vector<QPointF>&)> make;
};

// The setters take fractions of the canvas, so pixel (50, 20) becomes (0.25, 0.2).
std::vector<QPointF> normalised(const std::vector<QPointF>& pixels) {
  std::vector<QPointF> out;
  for (const QPointF& p : pixels) out.push_back({p.x() / 200, p.y() / 100});
  return out;
}

std::shared_ptr<FGraphicPolygon> makeTriangle(const std::vector<QPointF>& px) {
  auto t = std::make_shared<FGraphicTriangle>();
  const auto n = normalised(px);
  // The points are indexed without a check, so each vertex list must have at least as many entries
  // as its setter takes.
  t->setTrianglePoint(n[0], n[1], n[2]);
  return t;
}

std::shared_ptr<FGraphicPolygon> makeQuadrilateral(const std::vector<QPointF>& px) {
  auto q = std::make_shared<FGraphicQuadrilateral>();
  const auto n = normalised(px);
  q->setQuadrilateralPoint(n[0], n[1], n[2], n[3]);
  return q;
}

std::shared_ptr<FGraphicPolygon> makePentagon(const std::vector<QPointF>& px) {
  auto p = std::make_shared<FGraphicPentagon>();
  const auto n = normalised(px);
  p->setPentagonPoints(n[0], n[1], n[2], n[3], n[4]);
  return p;
}

class FGraphicPolygonTest : public ShapeTest, public ::testing::WithParamInterface<PolygonKind> {
 protected:
  std::shared_ptr<FGraphicPolygon> shape(
      FShapeTransparentType type = FShapeTransparentType::fullyTransparent, double size = 4) {
    auto g = GetParam().make(GetParam().pixels);
    g->setStrokeSize(size);
    g->setShapeType(type.value());
    return g;
  }
  // Repeats one pixel once per vertex. The parentheses matter: they choose the vector constructor
  // that takes a count and a value. Stroke size and fill keep their defaults, as shape() is not
  // used.
  std::shared_ptr<FGraphicPolygon> collapsedAt(QPointF px) {
    return GetParam().make(std::vector<QPointF>(GetParam().pixels.size(), px));
  }
};

TEST_P(FGraphicPolygonTest, TypeAndBoundFactor) {
  auto g = shape(FShapeTransparentType::solid, 4);
  EXPECT_EQ(g->getType(), GetParam().type);
  // The start values lie far outside the canvas, so the first vertex replaces all four.
  double l = 1e9, t = 1e9, r = -1e9, bt = -1e9;
  for (const QPointF& p : GetParam().pixels) {
    l = std::min(l, p.x());
    t = std::min(t, p.y());
    r = std::max(r, p.x());
    bt = std::max(bt, p.y());
  }
  const QRectF box = rect(l, t, r, bt);
  // The bound grows on every side by a multiple of the stroke size: 2.5 * 4 = 10 for the triangle
  // and 2 * 4 = 8 for the others.
  const double m = GetParam().boundFactor * 4;
  const QRectF b = g->getBound();  // the setter built the outline: no draw needed
  EXPECT_NEAR(b.left(), box.left() - m, 1e-9);
  EXPECT_NEAR(b.top(), box.top() - m, 1e-9);
  EXPECT_NEAR(b.right(), box.right() + m, 1e-9);
  EXPECT_NEAR(b.bottom(), box.bottom() + m, 1e-9);
}

TEST_P(FGraphicPolygonTest, FillModes) {
  using T = FShapeTransparentType;
  struct Case {
    T type;
    bool centre, outline;
  };
  const Case cases[] = {
      {T::fullyTransparent, false, true}, {T::semiTransparent, true, true}, {T::solid, true, true}};
  for (const auto& c : cases) {
    auto g = shape(c.type);
    g->setStrokeColor(QColor(0, 128, 0));
    const QImage img = render(*g);
    const QColor centre = img.pixelColor(100, 58);
    EXPECT_EQ(centre.red() < 200, c.centre) << c.type.name();
    if (c.type == T::semiTransparent) {
      // The stroke colour has no red, so a value near 128 means that about half of the
      // background's 255 shows through the fill.
      EXPECT_NEAR(centre.red(), 128, 2);
    }
    if (c.type == T::solid) {
      EXPECT_EQ(centre, QColor(0, 128, 0));
    }
    const QPointF v = GetParam().pixels[0];
    // The stroke is centred on the outline, so the first vertex is inked in all three modes, even
    // without a fill.
    EXPECT_EQ(img.pixelColor(int(v.x()), int(v.y())).red() < 200, c.outline) << c.type.name();
  }
}

TEST_P(FGraphicPolygonTest, EraserTable) {
  const QPointF v = GetParam().pixels[0];
  // Only the rectangle wholly inside separates the two result columns: it misses a bare outline
  // but hits a solid shape. The rows with a vertex on a side pin that touching counts; for a
  // vertex at (100, 10) the right-side case spans x from 96 to 100. The lower-edge row holds no
  // vertex, so it needs a real edge crossing.
  expectEraserHits(
      {
          {rect(90, 50, 110, 65), false, true, "wholly inside"},
          {rect(0, 0, 200, 100), true, true, "holds every vertex"},
          {rect(v.x() - 2, v.y() - 2, v.x() + 2, v.y() + 2), true, true, "holds a vertex"},
          {rect(v.x() - 4, v.y() - 4, v.x(), v.y() + 4), true, true, "vertex on the right side"},
          {rect(v.x() - 4, v.y() - 4, v.x() + 4, v.y()), true, true, "vertex on the bottom side"},
          {rect(95, 80, 105, 95), true, true, "crosses the lower edge"},
          {rect(0, 0, 10, 10), false, false, "apart"},
      },
      [this](FShapeTransparentType type, QRectF r) { return shape(type)->intersectRegion(r); });
}

TEST_P(FGraphicPolygonTest, ShapeCollapsedToAPointIsHitOnTheBorder) {
  // Coordinates that survive normalising exactly.
  const QRectF r = rect(87.5, 37.5, 112.5, 62.5);
  EXPECT_TRUE(collapsedAt({100, 50})->intersectRegion(r));
  EXPECT_TRUE(collapsedAt({112.5, 50})->intersectRegion(r));  // right side: touched, not inside
  EXPECT_TRUE(collapsedAt({100, 62.5})->intersectRegion(r));
  // Half a pixel past the right side at 112.5 is already a miss.
  EXPECT_FALSE(collapsedAt({113, 50})->intersectRegion(r));
}

TEST_P(FGraphicPolygonTest, PickByPointsAndLasso) {
  auto g = shape();
  // The first point is the same in both calls, so the second one decides. A pick inside hits even
  // though this shape has no fill.
  EXPECT_TRUE(g->intersect({0, 0}, {100, 58}));
  EXPECT_FALSE(g->intersect({0, 0}, {199, 1}));
  const QPointF v = GetParam().pixels.back();
  // A lasso, unlike a pick, has to reach the outline: one around a vertex hits, one held entirely
  // inside does not.
  EXPECT_TRUE(g->intersectPath(box(v.x() - 3, v.y() - 3, v.x() + 3, v.y() + 3)));
  EXPECT_FALSE(g->intersectPath(box(90, 50, 110, 65)));
}

TEST_P(FGraphicPolygonTest, StrokeFollowsTheSizeRatioWhenDrawn) {
  auto g = shape(FShapeTransparentType::fullyTransparent, 6);
  GlobalDataManager::instance().screenWidth = 400;  // ratio 0.5
  render(*g);
  EXPECT_DOUBLE_EQ(g->strokePaint.strokeWidth, 3);
  // The first draw gave 6 * 0.5 = 3. A later size changes the stroke at once, 10 * 0.5 = 5, but
  // the base stays at 6, so the next draw works out 3 again.
  g->setStrokeSize(10);
  EXPECT_DOUBLE_EQ(g->baseStrokeSize, 6);
  EXPECT_DOUBLE_EQ(g->strokePaint.strokeWidth, 5);
  render(*g);
  EXPECT_DOUBLE_EQ(g->strokePaint.strokeWidth, 3);
}

TEST_P(FGraphicPolygonTest, TransformEndMovesTheHitTests) {
  auto g = shape(FShapeTransparentType::solid);
  g->transform(Matrix4::translationValues(-60, 0));
  EXPECT_TRUE(g->intersectRegion(rect(95, 55, 105, 60)));  // still the old place
  // Until this call the hit tests use the old place. Afterwards everything lies 60 pixels to the
  // left, so what was at (100, 58) is found at (40, 58).
  g->transformEnd();
  EXPECT_FALSE(g->intersectRegion(rect(95, 55, 105, 60)));
  EXPECT_TRUE(g->intersectRegion(rect(35, 55, 45, 60)));
  EXPECT_TRUE(g->intersect({40, 58}, {40, 58}));
  // The original points stay as they were set; the move is kept apart from them.
  EXPECT_EQ(g->points, normalised(GetParam().pixels));
  const QImage img = render(*g);
  EXPECT_TRUE(inked(img, 40, 58));
  EXPECT_TRUE(blank(img, 100, 58));
}

TEST_P(FGraphicPolygonTest, CloneIsTheSameShapeUnderANewId) {
  auto g = shape(FShapeTransparentType::semiTransparent, 3);
  g->gid = "g_6_POL_2";
  g->index = 5;
  // The finished rotation makes transformedPoints differ from points, so a copy that filled one
  // list from the other would be caught.
  g->transform(Matrix4::rotationZ(0.3));
  g->transformEnd();
  auto copy = std::dynamic_pointer_cast<FGraphicPolygon>(g->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getType(), GetParam().type);
  EXPECT_TRUE(copy->gid.starts_with("g_6_POL_2_c_"));
  EXPECT_EQ(copy->points, g->points);
  EXPECT_EQ(copy->transformedPoints, g->transformedPoints);
  EXPECT_EQ(copy->index, 5);
  EXPECT_EQ(copy->shapeType, FShapeTransparentType::semiTransparent);
  EXPECT_EQ(copy->baseStrokeSize, 3);
  EXPECT_EQ(copy->getBound(), g->getBound());
}

// The tests probe fixed places, so a new kind must enclose the rectangle named at the pixels field
// and have a lower edge that passes between y 80 and 95 for x from 95 to 105, with no vertex
// there. The first vertex serves the outline and eraser probes, the last one the lasso.
INSTANTIATE_TEST_SUITE_P(
    Polygons, FGraphicPolygonTest,
    ::testing::Values(
        PolygonKind{"triangle", 14, 2.5, {{100, 10}, {160, 90}, {40, 90}}, makeTriangle},
        PolygonKind{
            "quadrilateral", 16, 2, {{50, 20}, {150, 20}, {150, 90}, {50, 90}}, makeQuadrilateral},
        PolygonKind{"pentagon",
                    43,
                    2,
                    {{100, 10}, {150, 45}, {130, 90}, {70, 90}, {50, 45}},
                    makePentagon}),
    [](const auto& info) { return std::string(info.param.name); });

class FGraphicPolygonCornersTest : public ShapeTest {};

// Corners follow the miter rule: a right angle is mitred, a very sharp tip is bevelled.
TEST_F(FGraphicPolygonCornersTest, MiterJoinWithLimitFour) {
  auto square = std::make_shared<FGraphicQuadrilateral>();
  square->setStrokeSize(6);
  // With a stroke of 6 the outline reaches 3 pixels out, so a mitred corner at (50, 20) extends to
  // (47, 17). A bevel would cut that pixel off.
  square->setQuadrilateralPoint(norm(50, 20), norm(150, 20), norm(150, 80), norm(50, 80));
  QImage img = render(*square);
  EXPECT_TRUE(inked(img, 47, 17));  // the square outer corner

  auto sharp = std::make_shared<FGraphicTriangle>();  // apex angle about 19 degrees
  sharp->setStrokeSize(6);
  // Mitre length over stroke width is 1 / sin(half the angle): about 1.4 for a right angle, but
  // about 6.1 here, past the limit of 4. The probe 8 pixels above the apex would be inked only by
  // a mitre.
  sharp->setTrianglePoint(norm(100, 30), norm(110, 90), norm(90, 90));
  img = render(*sharp);
  EXPECT_TRUE(blank(img, 100, 22));  // a mitre would reach 18 pixels above the apex
  EXPECT_TRUE(inked(img, 100, 31));
}

// Even-odd ray casting for the corners: a self-crossing outline leaves its middle out.
TEST_F(FGraphicPolygonCornersTest, SelfCrossingOutlineUsesTheEvenOddRule) {
  auto bow = std::make_shared<FGraphicPentagon>();
  // The fill is needed for the eraser check below: without it a rectangle inside would miss
  // whatever the crossing rule says.
  bow->setShapeType(FShapeTransparentType::solid);
  // A five-pointed star drawn in one stroke: the centre is crossed twice.
  bow->setPentagonPoints(norm(100, 5), norm(130, 95), norm(55, 40), norm(145, 40), norm(70, 95));
  // The rectangle touches no edge and holds no vertex, so only its corners count. A ray to the
  // right from the centre crosses two edges, an even number, which puts it outside.
  EXPECT_FALSE(bow->intersectRegion(rect(98, 50, 102, 54)));
  EXPECT_TRUE(bow->intersect({100, 52}, {100, 52}));  // the pick's path fills it (non-zero)
}

}  // namespace
