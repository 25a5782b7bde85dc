/*
 * Moves a laser pointer over the board and checks which messages leave for the peers, when, and
 * with what content. The session's sender is replaced by a function that parses each message into
 * `sent`, and laser mode is on from the set-up. Moves are passed straight to the laser's handler;
 * far ones go out at once, near ones wait for a trailing send that Exit or leaving laser mode
 * cancels. The pointer's own dot is tracked alongside, with or without a connection.
 */
#include "ui/f_white_board_status_laser.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "model/global_data_manager.h"
#include "tests/test_support.h"
#include "tests/ui/board_state_test_peer.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

class LaserSenderTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    auto& g = GlobalDataManager::instance();
    // Offsets other than zero make a forgotten subtraction visible: x = 500 must become (500 -
    // 100) / 1600 = 0.25.
    g.offsetX = 100;
    g.offsetY = 50;
    state = std::make_unique<FWhiteBoardStatusState>(QStringList{});
    BoardStateTestPeer::session(*state).laserPenSender = [this](const std::string& text) {
      sent.push_back(Json::parse(text));
    };
    state->enableCustomCursor();
  }

  void move(double x, double y, const char* kind = "Move") {
    state->laser()._handleCursorMovement(QPointF(x, y), kind);
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& m : sent) out.push_back(m["type"]);
    return out;
  }
  // Long enough for any trailing send to have gone.
  static void settle() { QTest::qWait(2 * FWhiteBoardStatusLaser::kTrailingSendMs + 50); }

  std::unique_ptr<FWhiteBoardStatusState> state;
  std::vector<Json> sent;
};

using Kinds = std::vector<std::string>;

TEST_F(LaserSenderTest, SmallMovesWaitForTheTrailingSend) {
  move(500, 300, "Enter");
  move(503, 300);
  // 506 and 509 lie 3 and 6 px from 503, the last point sent, so both are held back; the trailing
  // send then carries only the newer, 509.
  move(506, 300);
  move(509, 300);
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move"})) << "the first move after entering goes at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 3; }, 2000));
  // Waits on after the third message to show that no fourth one follows.
  settle();
  ASSERT_EQ(kinds(), (Kinds{"Enter", "Move", "Move"}));
  EXPECT_DOUBLE_EQ(sent[1]["position"]["x"].get<double>(), 0.2519);  // (503 - 100) / 1600
  EXPECT_DOUBLE_EQ(sent[2]["position"]["x"].get<double>(), 0.2556);  // (509 - 100) / 1600
  EXPECT_DOUBLE_EQ(sent[2]["position"]["y"].get<double>(), 0.2778);  // 250 / 900
}

TEST_F(LaserSenderTest, MovesOfEightPixelsGoAtOnce) {
  move(500, 300, "Enter");
  // The first move after Enter goes out even without any distance. 508 is exactly 8 px further and
  // goes at once, while (508, 307) is only 7 px from that and has to wait.
  move(500, 300);
  move(508, 300);
  move(508, 307);
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move", "Move"}));
  settle();
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move", "Move", "Move"}));
}

TEST_F(LaserSenderTest, ComingBackToTheLastSentPointSendsNothing) {
  move(500, 300, "Enter");
  move(520, 300);
  move(523, 300);
  // 523 was held back at 3 px from the sent 520; with the pointer back on 520, the trailing send
  // has nothing new to tell.
  move(520, 300);
  settle();
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move"}));
}

TEST_F(LaserSenderTest, MessageFormatAndClamping) {
  // Left of the area and below it: (50 - 100) / 1600 is raised to 0 and (2000 - 50) / 900, about
  // 2.17, is cut to 1. The next move leaves by the opposite sides.
  move(50, 2000, "Enter");
  move(2000, 10);
  move(900, 500, "Exit");
  ASSERT_EQ(sent.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : sent[0].items()) keys.push_back(k);
  // Compared as a list, so the order of the keys counts as well as their names.
  EXPECT_EQ(keys, (Kinds{"type", "position", "timestamp", "is_active", "is_key_point"}));
  EXPECT_TRUE(sent[0]["timestamp"].is_number_integer());
  EXPECT_EQ(sent[0]["position"].dump(), R"({"x":0.0,"y":1.0})");
  EXPECT_EQ(sent[1]["position"].dump(), R"({"x":1.0,"y":0.0})");
  EXPECT_EQ(sent[2]["position"].dump(), R"({"x":0.5,"y":0.5})");
  // Pairs of is_active and is_key_point for Enter, Move and Exit: only Exit is inactive and only
  // Move is a key point.
  const bool flags[3][2] = {{true, false}, {true, true}, {false, false}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i]["is_active"], flags[i][0]);
    EXPECT_EQ(sent[i]["is_key_point"], flags[i][1]);
  }
  // A drawing area of no width cannot divide: an edge, never a non-number.
  GlobalDataManager::instance().setDrawerWidth(0);
  // x is 200 px over a width of 0 and ends at the edge 1.0; y is unaffected at 50 / 900 = 0.0556.
  EXPECT_EQ(FWhiteBoardStatusLaser::buildMessage(QPointF(300, 100), "Move", 1)["position"].dump(),
            R"({"x":1.0,"y":0.0556})");
}

TEST_F(LaserSenderTest, ExitCancelsTheTrailingMove) {
  move(500, 300, "Enter");
  move(500, 300);
  move(503, 300);
  move(503, 300, "Exit");
  settle();
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move", "Exit"}));
  EXPECT_FALSE(state->laser().pointer().isShown);
  EXPECT_EQ(state->laser().pointer().dot.position.value(), QPointF(0, 0));
}

TEST_F(LaserSenderTest, LeavingLaserModeSendsExitAndCancelsTheTrailingMove) {
  move(500, 300, "Enter");
  move(500, 300);
  move(503, 300);
  EXPECT_TRUE(state->laser().pointer().isShown);
  EXPECT_EQ(state->laser().pointer().dot.position.value(), QPointF(503, 300));
  // No Exit is passed in here: switching the mode off has to send one by itself.
  state->disableCustomCursor();
  settle();
  EXPECT_EQ(kinds(), (Kinds{"Enter", "Move", "Exit"}));
  EXPECT_EQ(sent.back()["is_active"], false);
  EXPECT_FALSE(state->isLaserMode());
  EXPECT_FALSE(state->laser().pointer().isShown);
  EXPECT_EQ(state->laser().pointer().dot.position.value(), QPointF(0, 0));
  // Outside laser mode nothing more is sent.
  state->disableCustomCursor();
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(LaserSenderTest, WithoutAConnectionNothingLeaves) {
  BoardStateTestPeer::session(*state).laserPenSender = nullptr;
  move(500, 300, "Enter");
  // 100 px is far enough to go out at once, so only the lack of a sender keeps `sent` empty.
  move(600, 300);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(state->laser().pointer().lastPosition, QPointF(600, 300)) << "tracking goes on";
}

TEST_F(LaserSenderTest, EnteringLaserModeHidesThePeersDot) {
  // The set-up has already switched laser mode on, so it is left first to make the later call a
  // real entry.
  state->disableCustomCursor();
  BoardStateTestPeer::cursorController(*state).visible.setValue(true);
  state->enableCustomCursor();
  EXPECT_FALSE(state->toolbar().cursorController().visible.value());
}

}  // namespace
