/*
 * Files rectangles in a spatial index and compares what queries, contains, size and boundOf report
 * with what was filed. The tests hold the graphics through shared pointers and hand the index raw
 * pointers for removal and lookup. Bounds are passed separately from the graphic, so one graphic
 * can be filed again elsewhere.
 */
#include "painter/f_graphic_spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/painter/solid_test_graphics.h"

namespace {

std::shared_ptr<SolidRectGraphic> rect(QRectF r) {
  return std::make_shared<SolidRectGraphic>(r, Qt::red);
}

bool found(const std::vector<FGraphicPtr>& list, const FGraphicPtr& g) {
  return std::find(list.begin(), list.end(), g) != list.end();
}

TEST(GraphicSpatialIndexTest, QueryFindsExactlyTheOverlappingBoundsOnce) {
  FGraphicSpatialIndex index(50);
  auto a = rect({10, 10, 200, 20});  // spans several cells
  auto b = rect({300, 300, 10, 10});
  auto c = rect({-120, -80, 30, 30});  // negative cells
  for (const auto& g : {a, b, c}) index.insert(g, g->rect);
  struct Case {
    QRectF area;
    std::vector<FGraphicPtr> expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 400, 400}, {a, b}},
      {{205, 15, 5, 5}, {a}},
      {{210, 15, 5, 5}, {}},  // touching the right edge is no overlap
      {{305, 305, 1, 1}, {b}},
      {{-100, -60, 5, 5}, {c}},
      {{-1000, -1000, 3000, 3000}, {a, b, c}},
      {{}, {}},
  };
  for (const auto& k : cases) {
    const auto result = index.query(k.area);
    // The size check catches a graphic reported twice, which could happen to one that spans
    // several cells; the found checks alone would pass with duplicates.
    EXPECT_EQ(result.size(), k.expected.size()) << k.area.x() << "," << k.area.y();
    for (const auto& g : k.expected) EXPECT_TRUE(found(result, g));
  }
}

TEST(GraphicSpatialIndexTest, MovingRemovingAndExpiredGraphics) {
  FGraphicSpatialIndex index(50);
  auto a = rect({0, 0, 10, 10});
  index.insert(a, a->rect);
  // Filing the same graphic again replaces its bound: the old place stops answering and the size
  // stays 1.
  index.insert(a, QRectF(500, 500, 10, 10));  // moved
  EXPECT_TRUE(index.query({0, 0, 20, 20}).empty());
  EXPECT_TRUE(found(index.query({505, 505, 1, 1}), a));
  EXPECT_EQ(index.size(), 1u);
  index.remove(a.get());
  EXPECT_FALSE(index.contains(a.get()));
  EXPECT_TRUE(index.query({0, 0, 1000, 1000}).empty());

  auto gone = rect({0, 0, 10, 10});
  index.insert(gone, gone->rect);
  // Drops the only reference held here without calling remove; the query must then leave the entry
  // out.
  gone.reset();
  EXPECT_TRUE(index.query({0, 0, 20, 20}).empty());
}

// Many graphics filed and taken out in a mixed order: contains agrees with what was filed, also
// after the table grew and after removals in the middle of a run of neighbours.
TEST(GraphicSpatialIndexTest, ContainsFollowsInsertsRemovalsAndClear) {
  FGraphicSpatialIndex index(50);
  std::vector<std::shared_ptr<SolidRectGraphic>> all;
  // Lays the graphics one unit apart in rows of 97, so neighbours overlap heavily: number 100 sits
  // at (3, 1).
  for (int i = 0; i < 3000; ++i) all.push_back(rect({double(i % 97), double(i / 97), 4, 4}));
  std::vector<bool> filed(all.size(), false);
  // An ASSERT inside a lambda leaves only the lambda, so the test goes on after a failed check.
  const auto check = [&] {
    for (size_t i = 0; i < all.size(); ++i)
      ASSERT_EQ(index.contains(all[i].get()), filed[i]) << "graphic " << i;
  };
  for (size_t i = 0; i < all.size(); ++i) {
    index.insert(all[i], all[i]->rect);
    filed[i] = true;
  }
  check();
  for (size_t i = 0; i < all.size(); i += 3) {
    index.remove(all[i].get());
    filed[i] = false;
  }
  index.insert(all[1], all[1]->rect.translated(200, 0));  // moved: still filed once
  check();
  for (size_t i = 0; i < all.size(); i += 3) {
    index.insert(all[i], all[i]->rect);
    filed[i] = true;
  }
  // Everything is filed again at this point, so taking out the even numbers leaves the 1500 odd
  // ones.
  for (size_t i = 0; i < all.size(); i += 2) {
    index.remove(all[i].get());
    filed[i] = false;
  }
  check();
  EXPECT_EQ(index.size(), size_t(std::count(filed.begin(), filed.end(), true)));
  EXPECT_FALSE(index.contains(nullptr));
  index.clear();
  std::fill(filed.begin(), filed.end(), false);
  check();
  index.insert(all[5], all[5]->rect);
  filed[5] = true;
  check();
}

TEST(GraphicSpatialIndexTest, HugeAndNonFiniteBoundsAreAlwaysChecked) {
  FGraphicSpatialIndex index(10);
  auto huge = rect({-1e9, -1e9, 2e9, 2e9});
  auto bad = rect({0, 0, 1, 1});
  const double inf = std::numeric_limits<double>::infinity();
  index.insert(huge, huge->rect);
  // QRectF stores a corner and a size: the width here is infinite and the right edge, computed as
  // -inf + inf, is NaN.
  index.insert(bad, QRectF(QPointF(-inf, -inf), QPointF(inf, inf)));
  const auto result = index.query({5, 5, 1, 1});
  EXPECT_TRUE(found(result, huge));
  EXPECT_EQ(index.boundOf(huge.get()), huge->rect);
  index.remove(huge.get());
  index.remove(bad.get());
  EXPECT_TRUE(index.query({5, 5, 1, 1}).empty());
}

}  // namespace
