/*
 * Checks that redrawing only one area of the painter's cached picture gives the same pixels as
 * recording the whole cache again. The fixture scatters forty traces over the page and starts the
 * painter, which fills the cache; tests then change graphics, rebuild around them and compare.
 */
#include "painter/area_cache_rebuilder.h"

#include <gtest/gtest.h>

#include <QImage>

#include "tests/action/eraser_test_support.h"

namespace {

class AreaRebuildTest : public EraserTest {
 protected:
  void SetUp() override {
    EraserTest::SetUp();
    page->reload();
    painter->setWhiteboardStatus(&host);
    // The remainders spread the start points over x 10 to 389 and y 10 to 289, the same in every
    // run. For i = 11, x is 10 + 407 % 380 = 37 and y is 10 + 583 % 280 = 33.
    for (int i = 0; i < 40; ++i) {
      const double x = 10 + (i * 37) % 380, y = 10 + (i * 53) % 280;
      graphics.push_back(addTrace({QPointF(x, y), QPointF(x + 30, y + 12), QPointF(x + 8, y + 25)},
                                  me, QColor::fromHsv(i * 9, 200, 220)));
    }
    painter->onStart();
  }

  QImage fullRebuild() {
    painter->onStart();
    return *painter->cacheLayer()->picture();
  }

  std::vector<FGraphicTracePtr> graphics;
  AreaCacheRebuilder rebuilder;
};

TEST_F(AreaRebuildTest, SamePixelsAsAFullRebuild) {
  // Hide some graphics, redraw only around them, compare with a picture recorded from scratch.
  for (std::size_t i : {3u, 11u, 25u}) {
    graphics[i]->shown = false;
    rebuilder.rebuild(*painter, page, graphics[i]->getBound().adjusted(-5, -5, 5, 5));
  }
  // Copied before fullRebuild records the cache anew.
  const QImage area = *painter->cacheLayer()->picture();
  EXPECT_LT(rebuilder.lastDrawnCount(), 40);
  EXPECT_EQ(area, fullRebuild());

  graphics[11]->shown = true;
  rebuilder.rebuild(*painter, page, graphics[11]->getBound().adjusted(-5, -5, 5, 5));
  const QImage shownAgain = *painter->cacheLayer()->picture();
  EXPECT_EQ(shownAgain, fullRebuild());
}

TEST_F(AreaRebuildTest, NewGraphicsAreFoundAfterTheOrderChanged) {
  rebuilder.rebuild(*painter, page, QRectF(0, 0, 50, 50));  // builds the grid
  auto added = addTrace({QPointF(200, 150), QPointF(240, 160)}, me, Qt::black);
  // The grid was built before this trace existed, so the rebuilder has to notice the change to
  // find it.
  rebuilder.rebuild(*painter, page, added->getBound().adjusted(-5, -5, 5, 5));
  EXPECT_EQ(cacheAt(220, 155), QColor(Qt::black));
}

TEST_F(AreaRebuildTest, WithoutAPictureTheWholeCacheIsRecorded) {
  painter->cacheLayer()->clear();
  rebuilder.rebuild(*painter, page, QRectF(0, 0, 10, 10));
  ASSERT_TRUE(painter->cacheLayer()->picture().has_value());
  EXPECT_EQ(rebuilder.lastDrawnCount(), 40);
}

}  // namespace
