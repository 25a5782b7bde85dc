/*
 * Checks where copied graphics end up when the drawer changes size. The fixture builds a page with
 * one source that has already been moved, and a helper that copies it and shifts the copy by 50
 * pixels. Each test then doubles the drawer and calls the transform replay itself: with the copy
 * in place, with the copy undone across the resize, and with the source removed.
 */
#include "action/f_action_copy.h"

#include <gtest/gtest.h>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "action/f_transform_replayable.h"
#include "page/f_page_manager.h"
#include "tests/action/edit_test_support.h"
#include "tests/test_support.h"

namespace {

// Copies on a page without a painter; the canvas-size replay is called as the board calls it.
class CopyResizeTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    FActionAppGenerator::resetForTests();
    setDrawer(400, 300);
    manager = std::make_shared<FPageManager>(400, 300);
    page = manager->generatePage();
    ann = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
    GlobalDataManager::instance().userInfo = ann;
    // The source was moved 30 px right before it was copied.
    source = std::make_shared<EditRect>(QRectF(10, 10, 20, 20), Qt::red);
    // The source must be in the store: the last test shows that a copy is no longer placed by the
    // replay once its source has been removed from there.
    page->graphicManager->addGraphic(source);
    source->transform(Matrix4::translationValues(30, 0));
    source->transformEnd();
  }

  static void setDrawer(int w, int h) {
    GlobalDataManager::instance().setDrawerWidth(w);
    GlobalDataManager::instance().setDrawerHeight(h);
  }

  // As the toolbar's copy button does it: 50 px right and down, offsets relative to the drawer.
  std::shared_ptr<FActionCopy> copyOfSource() {
    auto copy =
        FActionAppGenerator::generateActionAs<FActionCopy>(page, FActionType::action_copy, ann);
    copy->setCopyList({source});
    // The pixel move places the copy now, and the ratios below let the replay work the move out
    // again for another drawer size: 50 / 400 of an 800 pixel drawer is 100.
    copy->moveCopies(50, 50);
    copy->offsetRatioX = 50.0 / 400;
    copy->offsetRatioY = 50.0 / 300;
    copy->start();
    copy->end();
    return copy;
  }

  std::shared_ptr<FPageManager> manager;
  FPagePtr page;
  FUserInfoPtr ann;
  std::shared_ptr<EditRect> source;
};

TEST_F(CopyResizeTest, CopiesKeepTheirSourcesMoveAndScaleTheirOffsetWithTheDrawer) {
  const auto copy = copyOfSource();
  ASSERT_EQ(copy->copyList.size(), 1u);
  const auto c = copy->copyList.front();
  // The source stands at 10 + 30 = 40 across, and its clone carries that transform along; the 50
  // pixel move then gives (90, 60).
  ASSERT_EQ(c->getBound(), QRectF(90, 60, 20, 20));
  setDrawer(800, 600);
  replayTransformsForCanvasSize(*page->actionManager);
  EXPECT_EQ(c->getBound(), QRectF(140, 110, 20, 20));  // 30 of the source, then 100 and 100
}

TEST_F(CopyResizeTest, ACopyUndoneAcrossAResizeIsPlacedForTheNewSizeOnRedo) {
  const auto copy = copyOfSource();
  const auto c = copy->copyList.front();
  // The copy is off the board while the size changes, so redo must not bring it back at its old
  // place, (90, 60).
  ASSERT_TRUE(page->actionManager->undoAction().success);
  setDrawer(800, 600);
  replayTransformsForCanvasSize(*page->actionManager);
  ASSERT_TRUE(page->actionManager->redoAction().success);
  EXPECT_EQ(c->getBound(), QRectF(140, 110, 20, 20));
}

TEST_F(CopyResizeTest, ACopyWhoseSourceIsGoneStaysWhereTheResetLeftIt) {
  const auto copy = copyOfSource();
  const auto c = copy->copyList.front();
  // The fixture still holds the pointer, so it is the removal from the store that counts. The copy
  // falls back to its untransformed rectangle, without the 30 or the 50.
  page->graphicManager->removeGraphic(source);
  setDrawer(800, 600);
  replayTransformsForCanvasSize(*page->actionManager);
  EXPECT_EQ(c->getBound(), QRectF(10, 10, 20, 20));
}

}  // namespace
