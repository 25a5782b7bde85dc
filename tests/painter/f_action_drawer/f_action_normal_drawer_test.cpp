/*
 * Checks the two ways the normal drawer fills the cache picture. A full rebuild starts again from
 * the background and draws the page's shown graphics, while an append draws the name labels and
 * one more graphic over the picture already there. Each test puts solid rectangles on a yellow
 * page, calls the drawer directly and reads the result back from the cache.
 */
#include "painter/f_action_drawer/f_action_normal_drawer.h"

#include <gtest/gtest.h>

#include "graphic/f_graphic_manager.h"
#include "tests/action/plain_action.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

namespace {

class NormalDrawerTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    setUpBoard(Qt::yellow);
    painter->setWhiteboardStatus(&host);
    action = std::make_shared<PlainAction>(page);
    drawer = std::make_unique<FActionNormalDrawer>(painter.get());
  }

  std::shared_ptr<SolidRectGraphic> add(QRectF r, QColor c, int kind) {
    auto g = std::make_shared<SolidRectGraphic>(r, c);
    g->layerKind = kind;
    page->graphicManager->addGraphic(g);
    return g;
  }

  std::shared_ptr<PlainAction> action;
  std::unique_ptr<FActionNormalDrawer> drawer;
};

TEST_F(NormalDrawerTest, FullRebuildDrawsShownGraphicsOverTheBackground) {
  add(QRectF(0, 0, 20, 20), Qt::red, FGraphic::kLayerCommitted);
  auto hidden = add(QRectF(50, 0, 20, 20), Qt::blue, FGraphic::kLayerCommitted);
  // Hidden only after it was added, so it is still on the page when the rebuild passes over it.
  hidden->shown = false;
  drawer->drawToCacheLayer(action);
  EXPECT_EQ(cacheAt(10, 10), QColor(Qt::red));
  EXPECT_EQ(cacheAt(60, 10), QColor(Qt::yellow));
}

TEST_F(NormalDrawerTest, FullRebuildOfAnEmptiedPageLeavesTheBackgroundAlone) {
  auto last = add(QRectF(0, 0, 20, 20), Qt::red, FGraphic::kLayerCommitted);
  drawer->drawToCacheLayer(action);
  ASSERT_EQ(cacheAt(10, 10), QColor(Qt::red));
  page->graphicManager->removeGraphic(last);
  drawer->drawToCacheLayer(action);
  EXPECT_EQ(cacheAt(10, 10), QColor(Qt::yellow));
}

TEST_F(NormalDrawerTest, AppendKeepsThePictureAndDrawsLabelsThenTheGraphic) {
  drawer->drawToCacheLayer(action);
  add(QRectF(0, 0, 40, 20), Qt::green, FGraphic::kLayerNameLabel);
  // Not added to the page, so it can reach the picture only as the argument. It spans x 20 to 60
  // and the label 0 to 40: red at x = 30, where they overlap, means the stroke came last.
  auto stroke = std::make_shared<SolidRectGraphic>(QRectF(20, 0, 40, 20), Qt::red);
  drawer->drawNameLabelToCacheLayer(action, stroke);
  EXPECT_EQ(cacheAt(10, 10), QColor(Qt::green));
  EXPECT_EQ(cacheAt(30, 10), QColor(Qt::red));
  EXPECT_EQ(cacheAt(200, 200), QColor(Qt::yellow));
}

TEST_F(NormalDrawerTest, AppendWithNothingToDrawKeepsThePicture) {
  drawer->drawToCacheLayer(action);
  const QImage before = *painter->cacheLayer()->picture();
  drawer->drawNameLabelToCacheLayer(action, nullptr);
  EXPECT_EQ(*painter->cacheLayer()->picture(), before);
}

}  // namespace
