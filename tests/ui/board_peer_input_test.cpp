// Inputs that a careless or hostile peer can send, each fed to a shown, joined board the way the
// receive port hands it over: the board stays usable (a later local stroke is drawn, a snapshot
// is written) and keeps what well-behaved peers sent.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_undo4_remote.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/api/loopback_http_server.h"
#include "tests/hang_watchdog.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"
#include "tests/ui/peer_board.h"
#include "ui/f_white_board_status_state.h"

namespace {

FUserInfoPtr peerUser() { return std::make_shared<FUserInfo>(kPeer, FRoleType::participant, "Bo"); }

// A stroke message as the peer's saver writes it.
Json peerStroke(const std::string& pageId, const std::string& actionId, QPointF a, QPointF b) {
  // This page only carries the id into the message; the board files the stroke on its own page of
  // that id.
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  auto trace = std::make_shared<FGraphicTrace>();
  trace->gid = "g_" + actionId;
  trace->setPenColor(QColor(0, 200, 0));
  trace->setPenSize(6);
  // The middle point is the average of the ends, so the stroke is straight: (0.1, 0.1) to (0.2,
  // 0.3) passes through (0.15, 0.2).
  trace->setPointList({PenPoint(0, a), PenPoint(0, (a + b) / 2), PenPoint(0, b)});
  trace->setCanvasSize(1600, 900);
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->id = actionId;
  action->state = FAction::kStateEnded;
  action->userInfo = peerUser();
  action->traceGraphic = trace;
  return FSimpleSaver4Remote().saveAction4Remote(*action, 1);
}

// The peer's undo (61) or redo (62) of one of its actions.
Json peerMarker(int type, const std::string& pageId, const std::string& target) {
  // Any type other than 61 is sent as a redo.
  return peerUndoOrRedo(type == 61, peerUser(), pageId, target, 2);
}

// The matrix holds the x scale, two cross terms, the y scale and then the x and y shift. A null
// matrix leaves "m_list" out of the message.
Json peerTransform(const std::string& pageId, const std::string& id, const std::string& gid,
                   Json matrix) {
  Json a = {{"id", id},           {"type", 7},
            {"state", 2},         {"a_u_info", peerUser()->toMap()},
            {"curWidth", 3840},   {"curHeight", 2160},
            {"g_id_list", {gid}}, {"g_trans_type", 1}};
  if (!matrix.is_null()) a["m_list"] = std::move(matrix);
  return Json{{"a", a}, {"ts", 3}, {"a_cp_id", pageId}};
}

// Gives null both when the board has no page and when the page does not hold the graphic, so
// callers assert the result before using it.
FGraphicPtr graphicOf(PeerBoard& b, const std::string& gid) {
  return b.page() ? b.page()->graphicManager->getGraphicById(gid) : nullptr;
}

// The counter is shared by all rows and starts far above the present time in milliseconds, so each
// status is newer than the one before it.
int64_t statusStamp() {
  static int64_t ts = 4'000'000'000'000;
  return ++ts;
}

class BoardPeerInputTest : public WbTest {
 protected:
  void TearDown() override { HostMessenger::resetForTests(); }
};

struct Row {
  // A failed ASSERT inside this function returns from the function alone; the checks after it in
  // the loop still run for that row.
  const char* name;
  // Feeds the peer's input and checks the row's own outcome.
  std::function<void(PeerBoard&, LoopbackHttpServer&, const QString& folder)> feed;
  // When true, the row's own eraser removes the stroke drawn before the feed, so one local stroke
  // is expected at the end instead of two.
  bool erasesMyFirstStroke = false;
};

TEST_F(BoardPeerInputTest, NoPeerInputHangsBlanksOrEmptiesTheBoard) {
  const std::vector<Row> rows = {
      // Scaled so that its grid would have about 1.4e19 cells: past what int64 holds.
      {"an eraser after a peer's graphic scaled by 2.1e9",
       [](PeerBoard& b, LoopbackHttpServer&, const QString&) {
         b.peer("syncActionData",
                peerStroke(b.pageId(), "big", QPointF(0.1, 0.1), QPointF(0.2, 0.3)));
         b.peer("syncActionData",
                peerTransform(b.pageId(), "t_big", "g_big", {2.1e9, 0.0, 0.0, 2.1e9, 0.0, 0.0}));
         ASSERT_TRUE(graphicOf(b, "g_big"));
         // The eraser over the local stroke: it goes, and only it.
         b.call("tool_eraser", "");
         ASSERT_TRUE(
             QTest::qWaitFor([&] { return b.state().isDrawEnabled(); }, PeerBoard::kWaitMs));
         // The first stroke runs from (300, 300) to (1000, 475), so at x = 650 it is at 300 + 350
         // * 0.25 = 387.5, and a drag from 340 to 440 crosses it.
         b.drag(QPointF(650, 340), QPointF(650, 440));
         EXPECT_TRUE(QTest::qWaitFor([&] { return b.myStrokes() == 0; }, PeerBoard::kWaitMs));
       },
       true},
      {"a transform with a matrix of zeros or too short",
       [](PeerBoard& b, LoopbackHttpServer&, const QString&) {
         const auto g = graphicOf(b, "g_good");
         ASSERT_TRUE(g);
         // Taken before the two messages, so the comparison below shows that neither matrix
         // touched the stroke.
         const QRectF bound = g->getBound();
         LogCapture log;
         b.peer("syncActionData",
                peerTransform(b.pageId(), "t_zero", "g_good", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
         b.peer("syncActionData",
                peerTransform(b.pageId(), "t_short", "g_good", {2.0, 0.0, 0.0, 2.0}));
         EXPECT_TRUE(log.contains("\"m_list\": degenerate matrix"));
         EXPECT_TRUE(log.contains("\"m_list\": not six numbers"));
         EXPECT_EQ(g->getBound(), bound);
         // The author's undo still reaches the stroke, and its redo brings it back.
         b.peer("syncActionData", peerMarker(61, b.pageId(), "good"));
         // The flag changes only when the board gets to drawing the undo, hence the wait. The redo
         // is sent after that, so it meets a stroke that is really hidden.
         EXPECT_TRUE(QTest::qWaitFor([&] { return !g->shown; }, PeerBoard::kWaitMs));
         b.peer("syncActionData", peerMarker(62, b.pageId(), "good"));
         EXPECT_TRUE(QTest::qWaitFor([&] { return g->shown; }, PeerBoard::kWaitMs));
       }},
      {"a canvas size of 100000 x 1",
       [](PeerBoard& b, LoopbackHttpServer&, const QString&) {
         b.peer("updateCanvasSize", Json{{"ws_w", 100000}, {"ws_h", 1}, {"type", 0}});
         b.view()->window()->resize(1500, 880);
         b.state().onWindowResized();
         // The width dropping below 1600 shows that the new layout has been applied; without this
         // wait the heights below could still be the old ones. Followed literally, 100000 x 1
         // would make a 1500 wide board 0.015 high.
         ASSERT_TRUE(
             QTest::qWaitFor([&] { return GlobalDataManager::instance().getDrawerWidth() < 1600; },
                             PeerBoard::kWaitMs));
         EXPECT_GE(b.view()->canvasRect().height(), 800);
         EXPECT_GE(GlobalDataManager::instance().getDrawerHeight(), 800);
       }},
      {"a status of 1000 pages showing the last",
       [](PeerBoard& b, LoopbackHttpServer&, const QString&) {
         const std::string mine = b.pageId();
         Json pd = Json::array({Json{{"id", mine}}});
         for (int i = 1; i < 1000; ++i) pd.push_back(Json{{"id", "p_far_" + std::to_string(i)}});
         // Positions count from zero, so 999 names the last of the 1000 entries: the board's own
         // page and 999 new ones. The check below wants the board to stay on its own page.
         b.peer("updateWbStatus", Json{{"ts", statusStamp()}, {"cp", 999}, {"pd", pd}});
         ASSERT_TRUE(b.page());
         EXPECT_EQ(b.pageId(), mine);
       }},
      {"a picture background behind a redirect",
       [](PeerBoard& b, LoopbackHttpServer& server, const QString& folder) {
         // Set before the status is fed, so that the picture it names is stored in the row's
         // temporary folder.
         b.state().mars().session().loader4Remote->imageFolder = folder;
         const Json bg = {{"p", server.url("/moved.png").toStdString()}, {"c", "#FF000000"}};
         b.peer("updateWbStatus",
                Json{{"ts", statusStamp()},
                     {"cp", 0},
                     {"pd", Json::array({Json{{"id", b.pageId()}, {"bgt", 99}, {"bg", bg}}})}});
         EXPECT_TRUE(QTest::qWaitFor(
             [&] {
               // The background is read afresh on each poll, since the status may replace it. The
               // cast gives null until it is a picture, and the local path is filled once the
               // picture has a file.
               const auto bitmap =
                   std::dynamic_pointer_cast<FPagePathBitmapDrawable>(b.page()->background);
               return bitmap && !bitmap->localPath.isEmpty();
             },
             PeerBoard::kWaitMs));
       }},
  };

  LoopbackHttpServer server;
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(0xFF3366CC);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  server.routes["/pic.png"] = {200, png};
  // The body is not an image, so the picture can only come from following the location to the PNG.
  server.routes["/moved.png"] = {.status = 302, .body = "moved", .location = "/pic.png"};
  HangWatchdog watchdog(std::chrono::seconds(120));
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the board and so destroyed after it: the folder is still there while the
    // board shuts down.
    QTemporaryDir dir;
    // A session name of its own keeps each row's board apart from the pages and strokes of the
    // earlier rows.
    const std::string session = "peer-input-" + std::to_string(++n);
    PeerBoard board(session);
    ASSERT_TRUE(board.start());
    ASSERT_TRUE(board.drawStroke({300, 300}, {1000, 475}));
    // What a well-behaved peer sent before the fault.
    board.peer("syncActionData",
               peerStroke(board.pageId(), "good", QPointF(0.1, 0.8), QPointF(0.3, 0.85)));
    // Checked without a wait: the stroke must be on the page as soon as the message has been
    // handed over, even if it is not drawn yet.
    ASSERT_TRUE(graphicOf(board, "g_good"));

    watchdog.run(row.name, [&] { row.feed(board, server, dir.path()); });

    // Responsive: a later local stroke is drawn, and the snapshot is written.
    watchdog.run(std::string(row.name) + ": the later stroke and snapshot", [&] {
      EXPECT_TRUE(board.drawStroke({300, 600}, {900, 650}));
      // Counts the stroke from before the feed, unless the row erased it, and the one just drawn.
      EXPECT_EQ(board.myStrokes(), row.erasesMyFirstStroke ? 1 : 2);
      const QImage shot = board.snapShot(dir.filePath("page.png"));
      ASSERT_FALSE(shot.isNull());
      // A snapshot can be written and still be a sliver if the row upset the canvas size, so both
      // sides are checked.
      EXPECT_GE(shot.width(), 100);
      EXPECT_GE(shot.height(), 100);
    });
    // Nothing the well-behaved peer sent is lost.
    const auto good = graphicOf(board, "g_good");
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->shown);
    // An empty bound would mean that the stroke is still listed as shown but has collapsed to
    // nothing, as a matrix of zeros would leave it.
    EXPECT_FALSE(good->getBound().isEmpty());
  }
}

}  // namespace
