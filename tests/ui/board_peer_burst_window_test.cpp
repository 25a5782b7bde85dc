// A peer's actions read in one go (what a member that was cut off sends once it is back): each
// is filed before the drawers get to the one before it, so a shape finds another graphic above
// it when its end is drawn. The window must still show every one of them whole.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action/f_action_draw_shapes.h"
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

FUserInfoPtr burstPeer() {
  return std::make_shared<FUserInfo>(kPeer, FRoleType::participant, "Bo");
}

// The peer's committed action as its saver writes it.
template <typename Action, typename Graphic>
Json peerAction(const std::string& pageId, const std::string& id,
                const std::shared_ptr<Graphic>& graphic, int64_t ts) {
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  graphic->gid = "g_" + id;
  graphic->setCanvasSize(1600, 900);
  auto action = std::make_shared<Action>(page);
  action->id = id;
  action->state = FAction::kStateEnded;
  action->userInfo = burstPeer();
  action->setGraphic(graphic);
  return FSimpleSaver4Remote().saveAction4Remote(*action, ts);
}

// A second shape of the peer's, read right after the first, away from it.
Json peerShapeOver(const std::string& pageId, int64_t ts) {
  auto g = std::make_shared<FGraphicLine>();
  g->points = g->transformedPoints = {QPointF(0.05, 0.1), QPointF(0.15, 0.12)};
  g->setStrokeColor(QColor("#00BF50"));
  g->setStrokeSize(6);
  return peerAction<FActionDrawLine>(pageId, "over", g, ts);
}

struct BurstCase {
  const char* name;
  std::function<Json(const std::string& pageId)> shape;
};

using BoardPeerBurstWindowTest = PeerBoardWindowTest;

TEST_F(BoardPeerBurstWindowTest, AShapeReadWithWhatCameAfterItShowsWhole) {
  const std::vector<BurstCase> cases = {
      {"circle",
       [](const std::string& page) {
         auto g = std::make_shared<FGraphicCircle>();
         g->setCircle(0.05, 0.8, 0.7);
         g->setShapeType(2);
         g->setStrokeColor(QColor("#F44336"));
         g->setStrokeSize(6);
         return peerAction<FActionDrawCircle>(page, "circle", g, 1);
       }},
      {"line",
       [](const std::string& page) {
         auto g = std::make_shared<FGraphicLine>();
         g->points = g->transformedPoints = {QPointF(0.5, 0.6), QPointF(0.9, 0.9)};
         g->setStrokeColor(QColor("#2196F3"));
         g->setStrokeSize(8);
         return peerAction<FActionDrawLine>(page, "line", g, 1);
       }},
      {"arrow",
       [](const std::string& page) {
         auto g = std::make_shared<FGraphicArrowLine>();
         g->setPathPoint(0, QPointF(0.4, 0.3));
         g->setPathPoint(1, QPointF(0.8, 0.5));
         g->lineType = LineType::SOLID_DOUBLE;
         g->setStrokeColor(QColor("#FFEB3B"));
         g->setStrokeSize(8);
         return peerAction<FActionDrawArrowLine>(page, "arrow", g, 1);
       }},
      {"hexagon",
       [](const std::string& page) {
         auto g = std::make_shared<FGraphicHexagon>();
         g->setPathPoint({0.5, 0.3}, {0.6, 0.3}, {0.65, 0.45}, {0.6, 0.6}, {0.5, 0.6},
                         {0.45, 0.45});
         g->setStrokeColor(QColor("#9C27B0"));
         g->setStrokeSize(6);
         return peerAction<FActionDrawHexagon>(page, "hexagon", g, 1);
       }},
  };
  HangWatchdog watchdog(std::chrono::seconds(120));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerBoard board(freshSession("peer-burst-window"));
    ASSERT_TRUE(board.start());
    ASSERT_TRUE(board.drawStroke({300, 300}, {1000, 475}));
    ASSERT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", before the burst");
    // Both read before the board draws either.
    board.peer("syncActionData", c.shape(board.pageId()));
    board.peer("syncActionData", peerShapeOver(board.pageId(), 2));
    const auto shown = [&](const std::string& gid) {
      const FGraphicPtr g = board.page()->graphicManager->getGraphicById(gid);
      return g && g->shown;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown("g_" + std::string(c.name)) && shown("g_over"); }, PeerBoard::kWaitMs));
    EXPECT_SCREEN_SHOWS_STATE(*board.view(), std::string(c.name) + ", after the burst");
  }
}

}  // namespace
