/*
 * Pins down the JSON that the remote saver produces for a peer: drawing actions, undo markers, the
 * page status and the canvas size. The tests build pages, graphics and actions in memory, pass
 * them to one saver per test, and read the result back as text or key by key; nothing is sent or
 * loaded here. Where the whole text is compared, key order and number format count as much as the
 * values, so 4.0 and 4 differ. The action tests also tell a key that holds null from a key that is
 * left out.
 */
#include "parser/page/f_simple_saver4_remote.h"

#include <gtest/gtest.h>

#include <optional>

#include "action/f_action_draw_trace.h"
#include "action/f_action_undo4_remote.h"
#include "graphic/f_graphic_trace.h"
#include "model/utils.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/dot_drawable.h"
#include "parser/parser_utils.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

class SimpleSaver4RemoteTest : public WbTest {
 protected:
  // Background ids are set by the board state's start-up: build the registries after it.
  void SetUp() override {
    WbTest::SetUp();
    saver.emplace();
  }
  // Optional so that construction can wait for SetUp: a plain member would be built with the
  // fixture, before the start-up has run.
  std::optional<FSimpleSaver4Remote> saver;
};

TEST_F(SimpleSaver4RemoteTest, StrokeActionMessage) {
  auto page = std::make_shared<FPage>();
  page->id = "p_123_1700000000000";
  auto trace = std::make_shared<FGraphicTrace>();
  trace->gid = "g_1_ABC_5";
  trace->setPenColor(QColor(0, 0, 0));
  trace->setPenSize(4);
  // Halves and quarters are exact in binary, so the expected text has no rounding digits. A point
  // is written as a triple, and its last number, 1.0, is not set here.
  trace->setPointList({PenPoint(0, {0.5, 0.25}), PenPoint(0, {0.75, 0.5})});
  trace->setCanvasSize(1600, 900);
  trace->setNameLabelStartPointF(0.5, 0.25);
  trace->index = 0;
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->id = "p_123_1700000000000_a_1_ABC_1700000000.25";
  action->state = FAction::kStateEnded;
  action->userInfo = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  // One graphic feeds two places of the message: its gid goes into "a" and its full description
  // into "g".
  action->traceGraphic = trace;

  // The time stamp is handed in and must come out unchanged as "ts"; this one does not fit in 32
  // bits.
  const Json message = saver->saveAction4Remote(*action, 1700000000123);
  EXPECT_EQ(
      Utils::convertComplexMapToJson(message),
      R"({"a":{"id":"p_123_1700000000000_a_1_ABC_1700000000.25","type":0,"state":2,)"
      R"("a_u_info":{"id":"100","roleType":1,"isRemoteMode":false,"nickName":"Ann","isCacheMsg":false},)"
      R"("gid":"g_1_ABC_5"},)"
      R"("g":{"id":"g_1_ABC_5","transform":null,"type":1,"delete":1,)"
      R"("props":{"index":0,"color":"#000000","alpha":255},"nl_p_x":0.5,"nl_p_y":0.25,)"
      R"("curWidth":1600,"curHeight":900,"pc":"#000000","ps":4.0,"pt":2,)"
      R"("points":[[0.5,0.25,1.0],[0.75,0.5,1.0]]},)"
      R"("ts":1700000000123,"a_cp_id":"p_123_1700000000000"})");
}

TEST_F(SimpleSaver4RemoteTest, MarkerCarriesItsTargetButNoGraphic) {
  auto page = std::make_shared<FPage>();
  page->id = "p_1";
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  // No id is given to the action, so "g_undo_id" is null and the log line has "null" where an id
  // would stand.
  undo->undoActionId = "a_7";
  LogCapture log;
  const Json m = saver->saveAction4Remote(*undo, 5);
  EXPECT_EQ(m["a"]["type"], 61);
  EXPECT_EQ(m["a"]["g_undo_id"], Json());
  EXPECT_EQ(m["a"]["g_undo_action_id"], "a_7");
  EXPECT_FALSE(m.contains("g"));
  EXPECT_TRUE(log.contains("FSimpleSaver4Remote: action -> null 里获取的graphic是空"));
}

TEST_F(SimpleSaver4RemoteTest, StrokeWithoutGraphicWritesNoG) {
  auto page = std::make_shared<FPage>();
  page->id = "p_1";
  FActionDrawTrace action(page);
  action.id = "a_1";
  LogCapture log;
  const Json m = saver->saveAction4Remote(action, 5);
  EXPECT_FALSE(m.contains("g"));
  // The key is still written and holds null, unlike "g", which is absent.
  EXPECT_EQ(m["a"]["gid"], Json());
  EXPECT_TRUE(log.contains("FSimpleSaver4Remote: action -> a_1 里获取的graphic是空"));
}

TEST_F(SimpleSaver4RemoteTest, PageStatus) {
  FPageManager manager(1600, 900);
  auto dotPage = std::make_shared<FPage>();  // a new page has the dot background
  dotPage->id = "p_1";
  auto bare = std::make_shared<FPage>();
  bare->id = "p_2";
  // Without a background the page's entry must leave out "bgt" and "bg" altogether, not write them
  // as null.
  bare->background.reset();
  bare->bmmem = 7;
  bare->bcmem = 3;
  manager.addPage(dotPage);
  manager.addPage(bare);
  manager.cp = 0;
  // The saver stamps the status with the current time, so the test brackets it between two clock
  // readings and then sets it to 0 to compare the rest as text.
  const int64_t before = Utils::getCurrentTS();
  Json status = saver->saveWBStatus4Remote(&manager);
  const int64_t ts = status["ts"].get<int64_t>();
  EXPECT_GE(ts, before);
  EXPECT_LE(ts, Utils::getCurrentTS());
  status["ts"] = 0;
  // A cast to a reference throws if the background is of another type, so a changed default
  // background fails here instead of giving a misleading text difference.
  auto& dot = dynamic_cast<DotDrawable&>(*dotPage->background);
  const std::string dc = ParserUtils::colorToString(dot.dotColor, true);
  const std::string c = ParserUtils::colorToString(dot.getBgColor(), true);
  EXPECT_EQ(Utils::convertComplexMapToJson(status),
            R"({"cp":0,"pd":[{"id":"p_1","bmmem":124416000,"bcmem":0,"bgt":8,"bg":{"dc":")" + dc +
                R"(","c":")" + c + R"("}},{"id":"p_2","bmmem":7,"bcmem":3}],"ts":0})");
  // No saver for the background's type: neither "bgt" nor "bg".
  saver->bgSavers.erase(WBBgType::dot);
  status = saver->saveWBStatus4Remote(&manager);
  EXPECT_FALSE(status["pd"][0].contains("bgt"));
  EXPECT_FALSE(status["pd"][0].contains("bg"));
  // Without a page manager.
  status = saver->saveWBStatus4Remote(nullptr);
  // With no manager the status keeps its shape: "cp" is null and "pd" an empty array, not a
  // missing key.
  status["ts"] = 0;
  EXPECT_EQ(status.dump(), R"({"cp":null,"pd":[],"ts":0})");
}

TEST_F(SimpleSaver4RemoteTest, CanvasSize) {
  // The third argument is passed through as "type", and no time stamp is added.
  EXPECT_EQ(Utils::convertComplexMapToJson(saver->saveWBCanvasSize4Remote(1600, 900, 1)),
            R"({"ws_w":1600,"ws_h":900,"type":1})");
  EXPECT_EQ(saver->saveWBCanvasSize4Remote(3840, 2160, 0).dump(),
            R"({"ws_w":3840,"ws_h":2160,"type":0})");
}

}  // namespace
