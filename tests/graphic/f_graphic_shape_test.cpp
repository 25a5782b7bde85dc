/*
 * Covers what the drawable shapes share: static helpers for stroke width, property parsing, hit
 * tests and matrix mapping, then the factory, then a common contract run against eight shape
 * classes. The helper tests are plain tables of input and expected result. The contract tests are
 * parameterised: a ShapeKind supplies a maker and the expected property keys, and the same three
 * bodies run for it through the base pointer. Expected stroke widths depend on the drawer size
 * held in the global data manager, so a test that needs a given ratio sets it first.
 */
#include "graphic/f_graphic_shape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_triangle.h"
#include "tests/graphic/shape_test_support.h"

namespace {

class FGraphicShapeTest : public ShapeTest {};

TEST_F(FGraphicShapeTest, StrokeSizeKeepsFirstPositiveBase) {
  GlobalDataManager::instance().setDrawerWidth(100);  // ratio 0.5
  ShapePaint paint;
  // A negative base stands for a size not yet given. The 0 below is stored but does not lock the
  // base, so the later 3 can still replace it.
  double base = -1;
  FGraphicShape::setStrokeSize(base, 0, {&paint});
  EXPECT_EQ(base, 0);  // stored, still unset
  FGraphicShape::setStrokeSize(base, 3, {&paint});
  FGraphicShape::setStrokeSize(base, 5, {&paint});
  EXPECT_EQ(base, 3);
  // The paint follows the newest size while the base stays at the first positive one: 5 * 0.5 =
  // 2.5, not 3 * 0.5 = 1.5.
  EXPECT_DOUBLE_EQ(paint.strokeWidth, 2.5);
}

TEST_F(FGraphicShapeTest, ReadAlphaTable) {
  struct Case {
    Json value;
    bool ok;
    int alpha;
  };
  // Reals are cut, not rounded (127.9 gives 127), digits in a string are parsed, and numbers
  // outside 0 to 255 are clamped, even 1e300. The values true and an empty array give 255. Text
  // that is no number is the one refusal here.
  const Case cases[] = {
      {127, true, 127},           {127.9, true, 127},   {"80", true, 80}, {true, true, 255},
      {Json::array(), true, 255}, {"eighty", false, 0}, {300, true, 255}, {-4, true, 0},
      {1e300, true, 255}};
  for (const auto& c : cases) {
    std::optional<int> out;
    EXPECT_EQ(FGraphicShape::readAlpha(Json{{"alpha", c.value}}, out), c.ok) << c.value.dump();
    if (c.ok) {
      ASSERT_TRUE(out) << c.value.dump();
      EXPECT_EQ(*out, c.alpha) << c.value.dump();
    }
  }
  // A missing key is a success that leaves the result empty, so a caller has to look at both the
  // return value and the optional.
  std::optional<int> none;
  EXPECT_TRUE(FGraphicShape::readAlpha(Json::object(), none));
  EXPECT_FALSE(none);
}

TEST_F(FGraphicShapeTest, ReadColorAndFillType) {
  std::optional<QColor> c;
  EXPECT_TRUE(FGraphicShape::readColor(Json{{"color", "#1A2B3C"}}, c));
  EXPECT_EQ(c->rgba(), 0xFF1A2B3Cu);
  // The top byte is the alpha, here 0x80, whereas the six-digit string above came out opaque.
  EXPECT_TRUE(FGraphicShape::readColor(Json{{"color", 0x80FF0000u}}, c));  // an ARGB value
  EXPECT_EQ(c->rgba(), 0x80FF0000u);
  // The optional still holds the colour of the previous call, so the empty result below shows that
  // the reader clears it when it ignores a value.
  EXPECT_TRUE(FGraphicShape::readColor(Json{{"color", true}}, c));
  EXPECT_FALSE(c);  // ignored
  EXPECT_FALSE(FGraphicShape::readColor(Json{{"color", "#XYZ123"}}, c));

  std::optional<FShapeTransparentType> t;
  EXPECT_TRUE(FGraphicShape::readFillType(Json{{"type", 2}}, t));
  EXPECT_EQ(*t, FShapeTransparentType::solid);
  EXPECT_TRUE(FGraphicShape::readFillType(Json{{"type", 2.0}}, t));
  EXPECT_FALSE(t);  // a real is ignored
  // An integer outside the known types is an error, unlike the real 2.0 above, which counts as
  // success without a value.
  EXPECT_FALSE(FGraphicShape::readFillType(Json{{"type", 3}}, t));
}

TEST_F(FGraphicShapeTest, SideTestCountsEndsButNotParallels) {
  struct Case {
    QPointF p1, p2, p3, p4;
    bool crosses;
  };
  // Points p1 and p2 are the segment, p3 and p4 the side. In the first row they meet at (1, 1),
  // halfway along both, so t = u = 0.5. In the sixth the lines meet at (2, 2), which is t = 2 on a
  // segment that ends at t = 1, hence no crossing. A NaN coordinate also has to give false.
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},    // proper crossing
      {{0, 0}, {1, 1}, {1, 1}, {3, 0}, true},    // shared end (t = 1, u = 0)
      {{0, 0}, {2, 0}, {1, 0}, {1, 5}, true},    // end of the side on the segment
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},   // collinear overlap: den = 0
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},   // parallel
      {{0, 0}, {1, 1}, {2, 0}, {2, 5}, false},   // would cross beyond the segment
      {{0, 0}, {0, 0}, {-1, 0}, {1, 0}, false},  // a segment of length 0
      {{NAN, 0}, {2, 2}, {0, 2}, {2, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FGraphicShape::crossesSideParametric(c.p1, c.p2, c.p3, c.p4), c.crosses)
        << c.p1.x() << "," << c.p1.y() << " " << c.p2.x() << "," << c.p2.y();
}

TEST_F(FGraphicShapeTest, CornerCountRule) {
  using T = FShapeTransparentType;
  // The fill types part at a count of 4: a fully transparent shape is then not hit, while solid
  // and semi-transparent ones are. With 0 none is hit, and from 1 to 3 they agree.
  for (int n = 0; n <= 4; ++n) {
    EXPECT_EQ(FGraphicShape::cornerCountHits(n, T::fullyTransparent), n >= 1 && n <= 3) << n;
    EXPECT_EQ(FGraphicShape::cornerCountHits(n, T::solid), n >= 1) << n;
    EXPECT_EQ(FGraphicShape::cornerCountHits(n, T::semiTransparent), n >= 1) << n;
  }
}

TEST_F(FGraphicShapeTest, MappedWidths) {
  const Matrix4 rot = Matrix4::rotationZ(0.7);
  EXPECT_NEAR(FGraphicShape::meanMappedWidth(rot, 4), 4, 1e-12);
  // Unequal scales are averaged: (2 * 4 + 3 * 4) / 2 = 10.
  EXPECT_NEAR(FGraphicShape::meanMappedWidth(Matrix4::diagonal3Values(2, 3), 4), 10, 1e-12);
  // A quarter turn takes (x, y) to (-y, x), so the 10 x 20 rectangle comes to span x from -20 to 0
  // and y from 0 to 10.
  const QRectF r = FGraphicShape::mapRect(Matrix4::rotationZ(M_PI / 2), QRectF(0, 0, 10, 20));
  EXPECT_NEAR(r.left(), -20, 1e-9);
  EXPECT_NEAR(r.right(), 0, 1e-9);
  EXPECT_NEAR(r.bottom(), 10, 1e-9);
}

TEST_F(FGraphicShapeTest, NegativeWidthIsAHairlineAndZeroLengthRoundIsADot) {
  QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  ShapePaint line = ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin);
  line.strokeWidth = -3;
  QPainterPath seg;
  seg.moveTo(5, 10);
  seg.lineTo(35, 10);
  line.drawPath(p, seg);
  line.strokeWidth = 10;
  QPainterPath dot;
  dot.moveTo(20, 28);
  dot.lineTo(20, 28);
  line.drawPath(p, dot);
  p.end();
  EXPECT_LT(qGray(img.pixel(20, 10)), 200);  // drawn thin, not skipped
  EXPECT_TRUE(img.pixel(20, 13) == qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(20, 28), qRgb(0, 0, 0));
  // A width of 10 gives the dot a radius of 5 about (20, 28). The centre of pixel 23 is about 3.5
  // away and black, that of pixel 26 about 6.5 away and white.
  EXPECT_EQ(img.pixel(23, 28), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(26, 28), qRgb(255, 255, 255));
}

TEST_F(FGraphicShapeTest, FactoryMakesEveryShapeWithAFreshId) {
  struct Case {
    int type;
    std::function<bool(const FGraphicPtr&)> isClass;
  };
  // The dynamic cast proves the class itself, which getType() alone could not, since a class may
  // report a number it was not registered under.
  const Case cases[] = {
      {9, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicLine>(g)); }},
      {13, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicArrowLine>(g)); }},
      {12, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicCircle>(g)); }},
      {14, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicTriangle>(g)); }},
      {16, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicQuadrilateral>(g)); }},
      {43, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicPentagon>(g)); }},
      {45, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicCapsule>(g)); }},
      {15, [](auto& g) { return bool(std::dynamic_pointer_cast<FGraphicHexagon>(g)); }},
  };
  for (const auto& c : cases) {
    const FGraphicPtr g = FGraphicAppGenerator::generateGraphic(c.type);
    // Stops the test on a null graphic, because the checks below dereference it.
    ASSERT_TRUE(g) << c.type;
    EXPECT_TRUE(c.isClass(g)) << c.type;
    EXPECT_EQ(g->getType(), c.type);
    EXPECT_TRUE(g->gid.starts_with("g_")) << g->gid;
    EXPECT_TRUE(dynamic_cast<FAutoUpdateColorInterface*>(g.get())) << c.type;
  }
}

// Every shape answers the shared property, colour and copy rules alike.
struct ShapeKind {
  // Becomes the suffix of the generated test name, so it must be unique and hold only characters
  // that GoogleTest accepts in names.
  const char* name;
  std::function<FGraphicPtr()> make;
  // Expected keys in output order, not as a set.
  std::vector<std::string> propKeys;
};

class EveryShapeTest : public ShapeTest, public ::testing::WithParamInterface<ShapeKind> {
 protected:
  void SetUp() override { ShapeTest::SetUp(); }
};

TEST_P(EveryShapeTest, PropsOrderAndAutoColour) {
  FGraphicPtr g = GetParam().make();
  g->index = 4;
  auto* auto_ = dynamic_cast<FAutoUpdateColorInterface*>(g.get());
  ASSERT_TRUE(auto_);
  EXPECT_EQ(auto_->getGraphicColor(), 0xFF000000u);  // opaque black when new
  // White differs from the black a new shape starts with, so the getter cannot pass by returning
  // its default.
  auto_->setGraphicColor(0xFFFFFFFFu);
  EXPECT_EQ(auto_->getGraphicColor(), 0xFFFFFFFFu);
  const Json props = g->getProps();
  std::vector<std::string> keys;
  // The expected lists are not alphabetical, so this comparison also relies on Json keeping
  // insertion order.
  for (auto it = props.begin(); it != props.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, GetParam().propKeys);
  EXPECT_EQ(props["index"], 4);
  EXPECT_EQ(props["color"], "#FFFFFF");
  EXPECT_EQ(props["alpha"], 255);
}

TEST_P(EveryShapeTest, ModifyWithABadValueChangesNothing) {
  FGraphicPtr g = GetParam().make();
  const Json before = g->getProps();
  EXPECT_FALSE(g->modify(Json{{"index", 7}, {"color", "nothex"}}));
  // The bad value stands second in one call and first by key order in neither, so both calls pair
  // a valid field with a bad one: color fails above, index here. Storing fields while still
  // parsing would leave half a change behind.
  EXPECT_FALSE(g->modify(Json{{"color", "#00FF00"}, {"index", "7"}}));
  EXPECT_EQ(g->getProps(), before);
  // Unknown keys are skipped and do not make the call fail.
  EXPECT_TRUE(g->modify(Json{{"color", "#00FF00"}, {"unknown", 1}}));
  EXPECT_EQ(g->getProps()["color"], "#00FF00");
}

TEST_P(EveryShapeTest, CloneGetsACopyIdAndTheSourceStyle) {
  FGraphicPtr g = GetParam().make();
  // A fixed id makes the prefix of the copy's id predictable; the rest of that id is not compared.
  g->gid = "g_1_ABC_5";
  g->modify(Json{{"color", "#123456"}, {"index", 3}});
  g->setCanvasSize(1920, 1080);
  const FGraphicPtr copy = g->clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), g.get());
  EXPECT_EQ(copy->getType(), g->getType());
  EXPECT_TRUE(copy->gid.starts_with("g_1_ABC_5_c_")) << copy->gid;
  EXPECT_EQ(copy->getProps()["color"], "#123456");
  EXPECT_EQ(copy->curWidth, 1920);
  EXPECT_EQ(copy->curHeight, 1080);
}

// Calls setStrokeSize on the concrete type, then returns the base pointer so that one function
// signature fits ShapeKind::make for all the classes.
template <typename T>
FGraphicPtr makeShape() {
  auto g = std::make_shared<T>();
  g->setStrokeSize(2);
  return g;
}

const std::vector<std::string> kOpen = {"index", "color", "alpha"};
// The hexagon has these same keys but puts alpha before fill, so it spells out its own list below.
const std::vector<std::string> kClosed = {"index", "color", "fill", "alpha", "type"};

INSTANTIATE_TEST_SUITE_P(
    Shapes, EveryShapeTest,
    ::testing::Values(
        ShapeKind{"line", makeShape<FGraphicLine>, kOpen},
        ShapeKind{"arrow", makeShape<FGraphicArrowLine>, {"index", "color", "alpha", "lineType"}},
        ShapeKind{"circle", makeShape<FGraphicCircle>, kClosed},
        ShapeKind{"capsule", makeShape<FGraphicCapsule>, kClosed},
        ShapeKind{
            "hexagon", makeShape<FGraphicHexagon>, {"index", "color", "alpha", "fill", "type"}},
        ShapeKind{"triangle", makeShape<FGraphicTriangle>, kClosed},
        ShapeKind{"quadrilateral", makeShape<FGraphicQuadrilateral>, kClosed},
        ShapeKind{"pentagon", makeShape<FGraphicPentagon>, kClosed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
