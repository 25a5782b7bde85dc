// Stroke widths follow the size ratio, so a change of the shared screen size records the picture
// again. Whatever comes before the window has painted that (a tool chosen, a resize ended), the
// window shows every stroke at the width the board draws it.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>

#include "model/global_data_manager.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

using BoardSizeRatioWindowTest = PeerBoardWindowTest;

struct SizeRatioCase {
  const char* name;
  // Between the full redraw being asked for and the frame.
  std::function<void(PeerBoard&)> meanwhile;
};

// The owner draws, then a member joins: the owner's own canvas size becomes the shared one and
// the stroke drawn at the default ratio is drawn again at the new one.
TEST_F(BoardSizeRatioWindowTest, AStrokeDrawnBeforeTheSizeRatioChangedShowsAtTheNewWidth) {
  const std::vector<SizeRatioCase> cases = {
      {"a tool chosen",
       [](PeerBoard& b) {
         b.call("tool_pen", R"({"color":"#2196F3","size":"l","brush":"normal"})");
       }},
      {"a window resize ended", [](PeerBoard& b) { b.state().onWindowResized(); }},
  };
  HangWatchdog watchdog(std::chrono::seconds(120));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalDataManager::resetForTests();  // the default shared screen size again
    PeerBoard board(freshSession("size-ratio-window"));
    ASSERT_TRUE(board.start());
    ASSERT_TRUE(board.drawStroke({300, 300}, {1200, 500}));
    FWhiteboardStatus* view = board.view();
    ASSERT_TRUE(board_screen::settle(*view));
    const double ratio = GlobalDataManager::instance().getSizeRadio();
    board.state().mars().onEvent(47);  // a member joined
    ASSERT_NE(GlobalDataManager::instance().getSizeRadio(), ratio);
    // The painter takes the full redraw now; no frame has shown it yet.
    board.state().painter()->queue()->drainNow();
    ASSERT_TRUE(board.state().shouldRedraw());
    c.meanwhile(board);
    ASSERT_TRUE(board_screen::settle(*view));
    EXPECT_SCREEN_SHOWS_STATE(*view, c.name);
  }
}

}  // namespace
