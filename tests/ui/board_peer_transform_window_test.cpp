// A graphic a peer scaled, then taken back: the window must show the page without it, as its
// export does, also where the scaled graphic reached past where it was first drawn.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <string>

#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

FUserInfoPtr scalingPeer() {
  return std::make_shared<FUserInfo>(kPeer, FRoleType::participant, "Bo");
}

// The peer's whole transform of one graphic, as its saver writes it once the drag has ended.
Json peerScale(const std::string& pageId, const std::string& gid, double sx, double sy) {
  const Json a = {{"id", "t_" + gid},
                  {"type", 7},
                  {"state", 2},
                  {"a_u_info", scalingPeer()->toMap()},
                  {"curWidth", 1600},
                  {"curHeight", 900},
                  {"g_id_list", {gid}},
                  {"g_trans_type", 1},
                  {"m_list", {sx, 0.0, 0.0, sy, 0.0, 0.0}}};
  return Json{{"a", a}, {"ts", 3}, {"a_cp_id", pageId}};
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

}  // namespace
