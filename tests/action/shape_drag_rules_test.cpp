/*
 * Checks the geometry that turns a press point and a release point into the corners of a shape,
 * and the rules that decide when a shape is too small to keep. Points are fractions of the drawer,
 * while some rules measure in pixels and therefore take the drawer size too. Corner order is part
 * of the expected result, and a drag of zero length must still give the full number of corners,
 * all on the press point.
 */
#include "action/shape_drag_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using R = ShapeDragRules;
using Corners = std::vector<QPointF>;

// The sides differ on purpose: 0.1 is 160 pixels across but 90 down, so a rule that mixes up
// fractions and pixels gives wrong corners.
const QSizeF kDrawer(1600, 900);

struct DragCase {
  std::string name;
  QPointF s;
  QPointF e;
  std::function<Corners(QPointF, QPointF)> rule;
  Corners expected;
};

void expectCorners(const Corners& got, const Corners& want, const std::string& name) {
  // Stops this helper before the loop can index past the end of a shorter result.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << name << " corner " << i;
    EXPECT_NEAR(got[i].y(), want[i].y(), 1e-9) << name << " corner " << i;
  }
}

// Pixels relative to the press point, back to normalised corners for the 1600 x 900 drawer.
Corners fromPixelOffsets(QPointF s, const std::vector<QPointF>& offsets) {
  Corners out;
  for (const QPointF& o : offsets)
    out.emplace_back(s.x() + o.x() / kDrawer.width(), s.y() + o.y() / kDrawer.height());
  return out;
}

TEST(ShapeDragRulesTest, DragPairsGiveTheirCorners) {
  // Square and pentagon need equal lengths on screen, so they get the drawer size. The square
  // takes the longer pixel side: up and left, 200 x 90 gives 200, which puts the top at 450 - 200
  // = 250 pixels; down and right, 80 x 180 gives 180. Both pentagon drags are 100 pixels long, and
  // only that length counts.
  const auto square = [](QPointF s, QPointF e) { return R::square(s, e, kDrawer); };
  const auto pentagon = [](QPointF s, QPointF e) { return R::pentagon(s, e, kDrawer); };
  const QPointF p(0.5, 0.5);
  const std::vector<DragCase> cases = {
      {"hexagon",
       {0.4, 0.3},
       {0.5, 0.5},
       R::hexagon,
       {{0.4, 0.3}, {0.5, 0.3}, {0.55, 0.4}, {0.5, 0.5}, {0.4, 0.5}, {0.35, 0.4}}},
      {"hexagon leftwards mirrors",
       {0.5, 0.3},
       {0.4, 0.5},
       R::hexagon,
       {{0.5, 0.3}, {0.4, 0.3}, {0.35, 0.4}, {0.4, 0.5}, {0.5, 0.5}, {0.55, 0.4}}},
      {"parallelogram",
       {0.2, 0.2},
       {0.7, 0.4},
       R::parallelogram,
       {{0.2, 0.2}, {0.1, 0.4}, {0.7, 0.4}, {0.8, 0.2}}},
      {"parallelogram leftwards leans the other way",
       {0.7, 0.2},
       {0.2, 0.4},
       R::parallelogram,
       {{0.7, 0.2}, {0.8, 0.4}, {0.2, 0.4}, {0.1, 0.2}}},
      {"rhombus",
       {0.5, 0.2},
       {0.6, 0.6},
       R::rhombus,
       {{0.5, 0.2}, {0.4, 0.4}, {0.5, 0.6}, {0.6, 0.4}}},
      {"triangle", {0.5, 0.2}, {0.6, 0.6}, R::triangle, {{0.5, 0.2}, {0.6, 0.6}, {0.4, 0.6}}},
      {"triangle upwards points down",
       {0.5, 0.6},
       {0.6, 0.2},
       R::triangle,
       {{0.5, 0.6}, {0.6, 0.2}, {0.4, 0.2}}},
      {"square up and left",
       {0.25, 0.5},
       {0.125, 0.4},
       square,
       {{0.125, 250.0 / 900}, {0.25, 250.0 / 900}, {0.25, 0.5}, {0.125, 0.5}}},
      {"square down and right, taller than wide",
       {0.25, 0.5},
       {0.3, 0.7},
       square,
       {{0.25, 0.5}, {0.25 + 180.0 / 1600, 0.5}, {0.25 + 180.0 / 1600, 0.7}, {0.25, 0.7}}},
      // D = 100 pixels straight down.
      {"pentagon",
       p,
       {0.5, 0.5 + 100.0 / 900},
       pentagon,
       fromPixelOffsets(p, {{0, 0},
                            {58.778525229247, 42.705098312484},
                            {36.327126400268, 111.803398874989},
                            {-36.327126400268, 111.803398874989},
                            {-58.778525229247, 42.705098312484}})},
      {"pentagon ignores the drag's direction",
       p,
       {0.5 - 100.0 / 1600, 0.5},
       pentagon,
       fromPixelOffsets(p, {{0, 0},
                            {58.778525229247, 42.705098312484},
                            {36.327126400268, 111.803398874989},
                            {-36.327126400268, 111.803398874989},
                            {-58.778525229247, 42.705098312484}})},
      {"zero drag: hexagon on the point", p, p, R::hexagon, Corners(6, p)},
      {"zero drag: square on the point", p, p, square, Corners(4, p)},
      {"zero drag: pentagon on the point", p, p, pentagon, Corners(5, p)},
  };
  for (const auto& c : cases) expectCorners(c.rule(c.s, c.e), c.expected, c.name);
}

TEST(ShapeDragRulesTest, CapsuleIsTheUprightSpanWhateverTheDirection) {
  const QRectF want(0.2, 0.3, 0.4, 0.2);
  // Three drags over the same span, two of which run leftwards. Corners that were not sorted first
  // would give a negative width there.
  for (const auto& [s, e] : std::vector<std::pair<QPointF, QPointF>>{
           {{0.2, 0.3}, {0.6, 0.5}}, {{0.6, 0.5}, {0.2, 0.3}}, {{0.6, 0.3}, {0.2, 0.5}}}) {
    const QRectF r = R::capsuleRect(s, e);
    EXPECT_NEAR(r.left(), want.left(), 1e-12);
    EXPECT_NEAR(r.top(), want.top(), 1e-12);
    EXPECT_NEAR(r.right(), want.right(), 1e-12);
    EXPECT_NEAR(r.bottom(), want.bottom(), 1e-12);
  }
}

TEST(ShapeDragRulesTest, CircleHasTheDragAsDiameter) {
  const ShapeCircle c = R::circle({0.1, 0.1}, {0.2, 0.2}, kDrawer);
  // The drag is 160 x 90 pixels, about 183.58 long. Half of that, 91.79, divided by the drawer
  // height of 900 gives 0.101986, so the radius is a fraction of the height and not of the width.
  EXPECT_NEAR(c.radius, 0.5 * std::hypot(160.0, 90.0) / 900, 1e-12);
  EXPECT_NEAR(c.radius, 0.101986, 1e-6);
  EXPECT_NEAR(c.center.x(), 0.15, 1e-12);
  EXPECT_NEAR(c.center.y(), 0.15, 1e-12);
  EXPECT_EQ(R::circle({0.3, 0.4}, {0.3, 0.4}, kDrawer).radius, 0);
}

// A value equal to the minimum is kept. NaN compares false with everything, so a plain less-than
// would let it through; it has to be caught separately, and infinity is dropped as well.
TEST(ShapeDragRulesTest, MinimumsKeepExactThresholdsAndDropWhatIsNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(R::isBelow(15.0, 15));
  EXPECT_TRUE(R::isBelow(14.999, 15));
  EXPECT_TRUE(R::isBelow(nan, 15));
  EXPECT_TRUE(R::isBelow(inf, 15));
  // Rectangles in pixels (scale 1): 9 x 12 stays, 9 x 10 goes, 1 x 19 stays on the perimeter
  // rule but not on a rule with a minimum side of 10.
  const auto box = [](double w, double h) {
    return std::vector<QPointF>{{0, 0}, {w, 0}, {w, h}, {0, h}};
  };
  // The perimeters are 42, 38 and 40 against a minimum of 40, so the last box just stays. With a
  // minimum side of 10, its side of 1 is too short.
  EXPECT_FALSE(R::isBelow(box(9, 12), 1, 1, 0, 40));
  EXPECT_TRUE(R::isBelow(box(9, 10), 1, 1, 0, 40));
  EXPECT_FALSE(R::isBelow(box(1, 19), 1, 1, 0, 40));
  EXPECT_TRUE(R::isBelow(box(1, 19), 1, 1, 10, 40));
  // Both minimums are 0, which no real length falls below, so the NaN corner alone decides.
  EXPECT_TRUE(R::isBelow(std::vector<QPointF>{{0, 0}, {nan, 0}, {1, 1}}, 1, 1, 0, 0));
  // The x scale of 2 turns 3 x 4 into 6 x 4, with a perimeter of 20 that includes the closing edge
  // back to the first corner.
  EXPECT_NEAR(R::perimeter(box(3, 4), 2, 1), 20, 1e-12);
}

}  // namespace
