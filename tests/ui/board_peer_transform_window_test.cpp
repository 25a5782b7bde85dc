// Peers' transforms on the window: a graphic a peer scaled, then taken back, must leave the page
// without it, as its export does, also where the scaled graphic reached past where it was first
// drawn; a burst of a peer's moves on a large page must show every one of them.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "message/queue/f_simple_message_queue.h"
#include "page/name_label_checker.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/held_recording_workers.h"
#include "tests/ui/peer_board.h"

namespace {

FUserInfoPtr scalingPeer() {
  return std::make_shared<FUserInfo>(kPeer, FRoleType::participant, "Bo");
}

// The peer's whole transform of one graphic, as its saver writes it once the drag has ended
// (type 1 a scale, 0 a move).
Json peerTransform(const std::string& pageId, const std::string& gid, int type,
                   const std::vector<double>& six) {
  const Json a = {{"id", "t_" + gid},   {"type", 7},
                  {"state", 2},         {"a_u_info", scalingPeer()->toMap()},
                  {"curWidth", 1600},   {"curHeight", 900},
                  {"g_id_list", {gid}}, {"g_trans_type", type},
                  {"m_list", six}};
  return Json{{"a", a}, {"ts", 3}, {"a_cp_id", pageId}};
}

Json peerScale(const std::string& pageId, const std::string& gid, double sx, double sy) {
  return peerTransform(pageId, gid, 1, {sx, 0.0, 0.0, sy, 0.0, 0.0});
}

// A long wave of the peer's across the whole page, at height y.
Json peerWave(const std::string& pageId, int i, double y) {
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  auto trace = std::make_shared<FGraphicTrace>();
  trace->gid = "g_wave_" + std::to_string(i);
  trace->setPenColor(QColor(40 * i % 256, 120, 200));
  trace->setPenSize(4);
  std::vector<PenPoint> points;
  constexpr int kSamples = 1200;
  for (int k = 0; k < kSamples; ++k) {
    const double t = k / double(kSamples - 1);
    points.push_back(PenPoint(k, QPointF(0.02 + 0.96 * t, y + 0.4 * std::sin(t * 9 + i))));
  }
  trace->setPointList(points);
  trace->setCanvasSize(1600, 900);
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->id = "a_wave_" + std::to_string(i);
  action->state = FAction::kStateEnded;
  action->userInfo = scalingPeer();
  action->traceGraphic = trace;
  return FSimpleSaver4Remote().saveAction4Remote(*action, 2);
}

FGraphicPtr myGraphic(PeerBoard& board, int type) {
  for (const auto& g : board.page()->graphicManager->mainList)
    if (g->shown && g->getType() == type && g->layerKind != FGraphic::kLayerDrawing &&
        g->userInfo && g->userInfo->qxNumber == kMe)
      return g;
  return nullptr;
}

struct ScaledCase {
  const char* name;
  const char* tool;
  const char* style;
  int type;
};

using BoardPeerTransformWindowTest = PeerBoardWindowTest;

TEST_F(BoardPeerTransformWindowTest, AnUndoneGraphicAPeerScaledLeavesNoPixelBehind) {
  const ScaledCase cases[] = {
      {"stroke", "tool_pen", R"({"color":"#F44336","size":"l","brush":"normal"})",
       FGraphicType::typeTrace},
      {"arrow", "tool_shape",
       R"({"color":"#9C27B0","shape":"solidArrow","style":"stroke","size":"m"})",
       FGraphicType::typeArrowLine},
  };
  HangWatchdog watchdog(std::chrono::seconds(120));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerBoard board(freshSession("peer-transform-window"));
    ASSERT_TRUE(board.start());
    // A picture recorded whole, as after a page's history is read: the board keeps the pixels
    // under its latest graphics from then on, to take them back by a blit.
    board.view()->window()->resize(1700, 900);
    ASSERT_TRUE(board_screen::settle(*board.view()));
    board.view()->window()->resize(1600, 900);
    ASSERT_TRUE(board_screen::settle(*board.view()));
    board.call(c.tool, c.style);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.state().isDrawEnabled(); }, PeerBoard::kWaitMs));
    board.drag({1256, 511}, {1430, 619});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return myGraphic(board, c.type) != nullptr; }, PeerBoard::kWaitMs));
    const FGraphicPtr drawn = myGraphic(board, c.type);
    ASSERT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", drawn");

    // Stretched to the right, past where it was drawn.
    board.peer("syncActionData", peerScale(board.pageId(), drawn->gid, 1.01, 1.0));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return drawn->transformMatrix.has_value(); }, PeerBoard::kWaitMs));
    ASSERT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", scaled by the peer");

    board.call("tool_undo", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn->shown; }, PeerBoard::kWaitMs));
    EXPECT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", taken back");
  }
}

int64_t g_burstNow = 1'700'000'000'000;

// A member back from a cut link sends the moves it made meanwhile in one go. On a page recorded
// on the workers the first move starts a recording and the later ones wait for it, each from
// another action: every move must show once the recording is in, not only the last.
TEST_F(BoardPeerTransformWindowTest, EveryMoveOfABurstWaitingForARecordingShows) {
  HangWatchdog watchdog(std::chrono::seconds(120));
  g_burstNow = 1'700'000'000'000;
  NameLabelChecker::setClock([] { return g_burstNow; });
  PeerBoard board(freshSession("peer-transform-burst"));
  ASSERT_TRUE(board.start());
  board.call("tool_shape", R"({"color":"#FFFFFF","shape":"solidArrow","style":"fill","size":"l"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return board.state().isDrawEnabled(); }, PeerBoard::kWaitMs));
  std::vector<FGraphicPtr> arrows;
  const auto drawArrow = [&](QPointF from, QPointF to) {
    board.drag(from, to);
    return QTest::qWaitFor(
        [&] {
          for (const auto& g : board.page()->graphicManager->mainList)
            if (g->shown && g->getType() == FGraphicType::typeArrowLine &&
                g->layerKind != FGraphic::kLayerDrawing &&
                std::find(arrows.begin(), arrows.end(), g) == arrows.end()) {
              arrows.push_back(g);
              return true;
            }
          return false;
        },
        PeerBoard::kWaitMs);
  };
  // Two arrows under strokes that make the page too large to record again on this thread, and
  // one apart from them, on top.
  ASSERT_TRUE(drawArrow({300, 150}, {500, 280}));
  ASSERT_TRUE(drawArrow({700, 150}, {900, 280}));
  for (int i = 0; i < 4; ++i) board.peer("syncActionData", peerWave(board.pageId(), i, 0.25));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return board.page()->graphicManager->getGraphicById("g_wave_3") != nullptr; },
      PeerBoard::kWaitMs));
  ASSERT_TRUE(drawArrow({300, 650}, {500, 780}));
  // The waves' name labels go, as they do after a while.
  g_burstNow += 10 * NameLabelChecker::kLifetimeMs;
  ASSERT_TRUE(QTest::qWaitFor([&] { return board.page()->graphicManager->nameLabelList.empty(); },
                              PeerBoard::kWaitMs));
  ASSERT_SCREEN_SHOWS_STATE(*board.view(), "before the moves");

  FWhiteBoardPainter& painter = *board.state().painter();
  {
    HeldRecordingWorkers held;
    // The two under the strokes down and out of them, the one apart to the right.
    const double moves[3][2] = {{0.0, 0.3}, {0.0, 0.3}, {0.3, 0.0}};
    for (size_t i = 0; i < arrows.size(); ++i)
      board.peer("syncActionData", peerTransform(board.pageId(), arrows[i]->gid, 0,
                                                 {1.0, 0.0, 0.0, 1.0, moves[i][0], moves[i][1]}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return painter.queue()->pending().empty() &&
                 std::all_of(arrows.begin(), arrows.end(),
                             [](const FGraphicPtr& g) { return g->transformMatrix.has_value(); });
        },
        PeerBoard::kWaitMs));
    // The moves wait for a recording on the workers.
    ASSERT_TRUE(painter.cacheRecording());
  }
  EXPECT_SCREEN_SHOWS_STATE(*board.view(), "after the moves");
}

}  // namespace
