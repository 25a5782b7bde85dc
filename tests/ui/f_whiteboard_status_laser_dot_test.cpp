/*
 * Shows a real board, grabs it as an image and reads single pixels to tell when a laser dot is
 * painted. One test feeds a peer's dot as JSON through the toolbar, the other drives the local
 * laser cursor. Each also probes a pixel where no dot should be, so a bright background cannot
 * pass for one.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "model/global_data_manager.h"
#include "tests/test_support.h"
#include "ui/f_white_board_status_laser.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

// A shown board of 1000 x 550 whose canvas is 800 x 450 at (100, 50).
class LaserDotViewTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    view = std::make_unique<FWhiteboardStatus>(QStringList{});
    view->resize(1000, 550);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([] { return GlobalDataManager::instance().offsetX > 0; }));
  }

  // Each call renders the view afresh. Image and view pixels coincide at a device pixel ratio of
  // 1.
  QRgb pixelAt(QPointF p) {
    const QImage img = view->grab().toImage();
    return img.pixel(p.toPoint());
  }
  static bool reddish(QRgb px) { return qRed(px) > 200 && qGreen(px) < 180; }
  static bool whiteOrRed(QRgb px) { return qRed(px) > 200; }

  std::unique_ptr<FWhiteboardStatus> view;
};

TEST_F(LaserDotViewTest, ThePeersDotShowsWhileVisibleAtItsBoardPosition) {
  auto& s = view->state();
  const auto& g = GlobalDataManager::instance();
  // With offset (100, 50) and size 800 x 450 this is (300, 275).
  const QPointF at(g.offsetX + 0.25 * g.getDrawerWidth(), g.offsetY + 0.5 * g.getDrawerHeight());
  EXPECT_FALSE(whiteOrRed(pixelAt(at)));
  s.toolbar().feedPeerDot(
      R"({"type":"Move","position":{"x":0.25,"y":0.5},"timestamp":1,"is_active":true})");
  EXPECT_TRUE(whiteOrRed(pixelAt(at)));
  s.toolbar().feedPeerDot(
      R"({"type":"Exit","position":{"x":0.25,"y":0.5},"timestamp":2,"is_active":false})");
  EXPECT_FALSE(whiteOrRed(pixelAt(at)));
}

TEST_F(LaserDotViewTest, TheOwnDotFollowsThePointerInLaserMode) {
  auto& s = view->state();
  s.enableCustomCursor();
  const QPointF at(400, 300);
  s.laser()._handleCursorMovement(at, "Enter");
  // 64 px wide: its red ring lies 8 px from the centre.
  EXPECT_TRUE(reddish(pixelAt(at + QPointF(8.5, 0))));
  // Probes the same ring pixel, now expected dark.
  s.disableCustomCursor();
  EXPECT_FALSE(whiteOrRed(pixelAt(at + QPointF(8.5, 0))));
}

}  // namespace
