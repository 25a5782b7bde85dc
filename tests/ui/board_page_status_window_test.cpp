// A peer's page status that switches the page: the window shows the new page as the board holds
// it, and what is drawn next lands on that page alone.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "model/utils.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

struct StatusCase {
  const char* name;
  // The status's pages; "mine" stands for the board's page before the status.
  std::vector<std::string> pages;
  int cp;
};

using BoardPageStatusWindowTest = PeerBoardWindowTest;

TEST_F(BoardPageStatusWindowTest, TheWindowShowsThePageAPeersStatusSwitchesTo) {
  const std::vector<StatusCase> cases = {
      {"a new list, its second page shown", {"p_list_a", "p_list_b"}, 1},
      {"a new list of one page", {"p_only"}, 0},
      {"a page added after the board's own and shown", {"mine", "p_added"}, 1},
      {"a page put before the board's own at its place", {"p_before", "mine"}, 0},
  };
  HangWatchdog watchdog(std::chrono::seconds(120));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerBoard board(freshSession("page-status-window"));
    ASSERT_TRUE(board.start());
    // The board's page, which the session knows from the board's own status.
    ASSERT_TRUE(board.drawStroke({300, 300}, {1000, 475}));
    ASSERT_TRUE(board.drawStroke({300, 600}, {1200, 200}));
    ASSERT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", before the status");

    const std::string mine = board.pageId();
    Json pd = Json::array();
    for (const auto& id : c.pages) pd.push_back(Json{{"id", id == "mine" ? mine : id}});
    const std::string named = c.pages[static_cast<size_t>(c.cp)];
    const std::string shown = named == "mine" ? mine : named;
    board.peer("updateWbStatus",
               Json{{"ts", Utils::getCurrentTS() + 1000000}, {"cp", c.cp}, {"pd", pd}});
    ASSERT_EQ(board.pageId(), shown);
    // The pages the board did not hold are new on every board: nothing is drawn on them.
    for (const auto& id : c.pages) {
      if (id == "mine") continue;
      const auto page = board.state().pages().manager()->getPageById(id);
      ASSERT_TRUE(page) << id;
      EXPECT_TRUE(page->graphicManager->mainList.empty()) << id;
    }
    EXPECT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", after the switch");
    const auto alone = board_screen::compareScreen(
        *board.view(), std::string(c.name) + ", the new page's background alone",
        board_screen::Recorded::backgroundAlone);
    EXPECT_TRUE(alone.idle) << "the board is not idle";
    EXPECT_EQ(alone.differing, 0) << "the window shows more than the new page's background: "
                                  << alone.description;

    // The next stroke is the page's only graphic, and the window shows it alone.
    ASSERT_TRUE(board.drawStroke({400, 200}, {900, 700}));
    EXPECT_EQ(board.myStrokes(), 1);
    EXPECT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", after the next stroke");
  }
}

}  // namespace
