// A peer's page status that switches the page: the window shows the new page as the board holds
// it, and what is drawn next lands on that page alone.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "model/utils.h"
#include "page/name_label_checker.h"
#include "tests/hang_watchdog.h"
#include "tests/test_support.h"
#include "tests/ui/board_window_picture.h"
#include "tests/ui/peer_board.h"

namespace {

// The in-process long link keeps each session's history for the whole test program: every
// board joins a session no earlier board of the program used.
std::string freshStatusSession(const std::string& name) {
  static int made = 0;
  return name + "-" + std::to_string(++made);
}

struct StatusCase {
  const char* name;
  // The status's pages; "mine" stands for the board's page before the status.
  std::vector<std::string> pages;
  int cp;
};

class BoardPageStatusWindowTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // Name labels stay for the whole test: their expiry is not what is looked at here.
    NameLabelChecker::setClock([] { return int64_t(1'700'000'000'000); });
  }
  void TearDown() override {
    NameLabelChecker::setClock(nullptr);
    HostMessenger::resetForTests();
  }
};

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
    PeerBoard board(freshStatusSession("page-status-window"));
    ASSERT_TRUE(board.start());
    // The board's page, which the session knows from the board's own status.
    ASSERT_TRUE(board.drawStroke({300, 300}, {1000, 475}));
    ASSERT_TRUE(board.drawStroke({300, 600}, {1200, 200}));
    ASSERT_TRUE(board_window::showsState(*board.view())) << "before the status";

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
    EXPECT_TRUE(board_window::showsState(*board.view())) << "after the switch";
    EXPECT_LE(board_window::differingPixels(board_window::shownCanvas(*board.view()),
                                            board_window::backgroundOnly(board.state())),
              board_window::kAllowedPixels)
        << "the window shows more than the new page's background";

    // The next stroke is the page's only graphic, and the window shows it alone.
    ASSERT_TRUE(board.drawStroke({400, 200}, {900, 700}));
    EXPECT_EQ(board.myStrokes(), 1);
    EXPECT_TRUE(board_window::showsState(*board.view())) << "after the next stroke";
  }
}

}  // namespace
