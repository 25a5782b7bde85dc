// A peer's strokes arrive while the board's own user draws and name labels expire, in whatever
// order the timing of a session gives: the window must end showing exactly what the board holds.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "graphic/f_graphic_trace.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

// Both the waves and their undo and redo messages carry this user, so a take-back always comes
// from the stroke's own author.
FUserInfoPtr timingPeer() {
  return std::make_shared<FUserInfo>(kPeer, FRoleType::participant, "Bo");
}

// A wavy stroke across the page, as the peer's saver writes it.
Json peerWave(const std::string& pageId, const std::string& id, double top, QColor color, int alpha,
              double size, int64_t ts) {
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  auto trace = std::make_shared<FGraphicTrace>();
  trace->gid = "g_" + id;
  trace->setPenColor(color);
  trace->alpha = alpha;
  trace->setPenSize(size);
  std::vector<PenPoint> samples;
  // Samples are 16 ms apart in page fractions: x runs from 0.12 to 0.12 + 0.03 * 24 = 0.84, and y
  // drifts down by 0.048 at most, so with the tops used below the wave stays on the page.
  for (int i = 0; i <= 24; ++i)
    samples.emplace_back(ts + 16 * i,
                         QPointF(0.12 + 0.03 * i, top + 0.06 * std::sin(i * 0.45) + 0.002 * i));
  trace->setPointList(samples);
  trace->setCanvasSize(1600, 900);
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->id = id;
  action->state = FAction::kStateEnded;
  action->userInfo = timingPeer();
  action->traceGraphic = trace;
  return FSimpleSaver4Remote().saveAction4Remote(*action, ts);
}

// Lives at namespace scope so that the clock lambda, which captures nothing, can read it while the
// test moves it on.
int64_t g_now = 1'700'000'000'000;

class BoardLabelTimingWindowTest : public PeerBoardWindowTest,
                                   public ::testing::WithParamInterface<unsigned> {
 protected:
  // The clock is set after the base set-up and starts from the same instant for each seed. Real
  // waiting does not age a label; only a change to g_now does.
  void SetUp() override {
    PeerBoardWindowTest::SetUp();
    g_now = 1'700'000'000'000;
    NameLabelChecker::setClock([] { return g_now; });
  }
};

TEST_P(BoardLabelTimingWindowTest, TheWindowEndsShowingWhatTheBoardHolds) {
  HangWatchdog watchdog(std::chrono::seconds(240));
  std::mt19937 random(GetParam());
  const auto chance = [&](int percent) { return int(random() % 100) < percent; };
  PeerBoard board(freshSession("label-timing"));
  ASSERT_TRUE(board.start());
  const std::vector<QColor> colors = {QColor("#FF0000"), QColor("#2196F3"), QColor("#FFEB3B"),
                                      QColor("#00BF50")};
  std::vector<std::string> sent, undone;
  int64_t ts = 1000;
  std::ostringstream steps;  // what was done, for a failure's message
  for (int step = 0; step < 24; ++step) {
    // Kinds 0 and 1 send a wave, 2 draws locally, 3 moves the label clock, and 4 undoes or redoes
    // a wave. Kind 5 does nothing, and neither does 4 while no wave has been sent.
    const int kind = int(random() % 6);
    steps << step << ":" << kind;
    if (kind <= 1) {
      const std::string id = "w" + std::to_string(step);
      const bool marker = chance(40);
      // Each message gets a stamp 50 above the last, shared between waves and markers, so a marker
      // is always later than the wave it names.
      board.peer("syncActionData",
                 peerWave(board.pageId(), id, 0.1 + 0.8 * (random() % 100) / 100.0,
                          colors[random() % colors.size()], marker ? 128 : 255,
                          marker ? 14 : 4 + random() % 6, ts += 50));
      sent.push_back(id);
    } else if (kind == 2) {
      if (chance(50))
        board.call("tool_highlightpen", R"({"color":"#00BF50","size":"l"})");
      else
        board.call("tool_pen", R"({"color":"#FF0000","size":"l","brush":"normal"})");
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return board.state().isDrawEnabled(); }, PeerBoard::kWaitMs));
      // The start is 100 to 799 and the end lies between 59 above and 60 below it. The 60.0 keeps
      // the sum in double, so the unsigned remainder cannot wrap.
      const double y = 100 + random() % 700;
      steps << "@" << y;
      board.drag(QPointF(200, y), QPointF(1300, y + 60.0 - random() % 120));
    } else if (kind == 3) {
      g_now += 500 + random() % 3500;
    } else if (kind == 4 && !sent.empty()) {
      const std::string target = sent[random() % sent.size()];
      // The undone list mirrors what the peer has taken back, so a wave gets an undo and a redo in
      // turn, never two of a kind in a row.
      const bool isUndone = std::find(undone.begin(), undone.end(), target) != undone.end();
      board.peer("syncActionData",
                 peerUndoOrRedo(!isUndone, timingPeer(), board.pageId(), target, ts += 50));
      if (isUndone)
        std::erase(undone, target);
      else
        undone.push_back(target);
    }
    // Sometimes the board has a moment to draw, sometimes the next step comes at once.
    const int pause = int(random() % 4);
    if (pause == 1) QTest::qWait(5);
    if (pause == 2) QTest::qWait(40);
    if (pause == 3) board_screen::settle(*board.view());
    steps << "/" << pause << " ";
  }
  // Labels still up have to run out before the comparison, so the clock jumps 10 seconds and the
  // wait ends once no label in the list is shown.
  g_now += 10000;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& label : board.page()->graphicManager->nameLabelList)
          if (label->shown) return false;
        return true;
      },
      PeerBoard::kWaitMs));
  // The trace reads as step:kind/pause, so "4:2@350/0" is a local stroke at height 350 in step 4
  // with no pause after it.
  SCOPED_TRACE(steps.str());
  EXPECT_SCREEN_SHOWS_STATE(*board.view(), "label-timing-" + std::to_string(GetParam()));
}

// The end of the range is excluded: seeds 1 to 12 run.
INSTANTIATE_TEST_SUITE_P(Seeds, BoardLabelTimingWindowTest, ::testing::Range(1u, 13u));

}  // namespace
