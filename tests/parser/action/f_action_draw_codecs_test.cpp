/*
 * Checks how drawing actions are read from a peer's JSON and written back. The loaders look the
 * graphic up by "gid" on the page they are given, so the fixture puts one graphic of each needed
 * class there and registers creators for the shape codes. Shape loaders give no action without a
 * fitting graphic, while the trace loader goes on without one. The savers are held to their exact
 * text, key order included.
 */
#include "parser/action/f_action_draw_codecs.h"

#include <gtest/gtest.h>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_trace.h"
#include "page/f_page.h"
#include "tests/action/holding_action.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

class ActionDrawCodecsTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    page->id = "p_1";
    auto& generator = FActionAppGenerator::instanceApp().generator();
    // The generator belongs to the process-wide instance, so these creators can outlive the test.
    // They capture only numbers and take the page as an argument, which keeps them valid after the
    // fixture is gone.
    for (auto [code, graphicType] : {std::pair{14, 9}, {17, 12}, {19, 16}, {64, 16}, {24, 16}})
      generator.addCreator(code, [code, graphicType](const FPagePtr& p) {
        return std::make_shared<HoldingAction>(p, code, graphicType);
      });
    addGraphic(std::make_shared<FGraphicLine>(), "g_line");
    addGraphic(std::make_shared<FGraphicCircle>(), "g_circle");
    addGraphic(std::make_shared<FGraphicQuadrilateral>(), "g_quad");
    addGraphic(std::make_shared<FGraphicTrace>(), "g_trace");
  }
  void addGraphic(FGraphicPtr g, const std::string& gid) {
    g->gid = gid;
    page->graphicManager->addGraphic(g);
  }
  FActionPtr load(FActionLoader& loader, const std::string& fields) {
    return loader.load4Remote(page, Json::parse("{" + fields + "}"));
  }
  FPagePtr page;
};

// Three outcomes are told apart: a fitting graphic gives an action; an unknown id gives none and
// logs the creation failure; a graphic of the wrong class, or a gid that is null, absent or not
// text, gives none without that line. Rect, rhombus and parallelogram accept the same
// quadrilateral class, pentagon does not.
TEST_F(ActionDrawCodecsTest, GidOfShapeActions) {
  struct Case {
    const char* name;
    std::shared_ptr<FActionLoader> loader;
    const char* fields;
    const char* graphic;  // nullptr: no action
    bool logsCreateFailure;
  };
  const Case cases[] = {
      {"line", std::make_shared<FActionDrawLineLoader>(), R"("gid":"g_line")", "g_line", false},
      {"circle", std::make_shared<FActionDrawCircleLoader>(), R"("gid":"g_circle")", "g_circle",
       false},
      {"rect", std::make_shared<FActionDrawRectLoader>(), R"("gid":"g_quad")", "g_quad", false},
      {"rhombus", std::make_shared<FActionDrawRhombusLoader>(), R"("gid":"g_quad")", "g_quad",
       false},
      {"parallelogram", std::make_shared<FActionDrawParallelogramLoader>(), R"("gid":"g_quad")",
       "g_quad", false},
      {"missing graphic", std::make_shared<FActionDrawLineLoader>(), R"("gid":"g_gone")", nullptr,
       true},
      {"wrong class", std::make_shared<FActionDrawRectLoader>(), R"("gid":"g_circle")", nullptr,
       false},
      {"gid null", std::make_shared<FActionDrawLineLoader>(), R"("gid":null)", nullptr, false},
      {"gid missing", std::make_shared<FActionDrawLineLoader>(), R"("id":"a")", nullptr, false},
      {"gid number", std::make_shared<FActionDrawLineLoader>(), R"("gid":5)", nullptr, false},
      {"pentagon takes no quadrilateral", std::make_shared<FActionDrawPentagonLoader>(),
       R"("gid":"g_quad")", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so a failure logged by an earlier load can't satisfy a later
    // check.
    LogCapture log;
    const auto action = load(*c.loader, c.fields);
    ASSERT_EQ(bool(action), c.graphic != nullptr);
    EXPECT_EQ(log.contains("FActionLoader loadChildToAction 创建 faction失败了"),
              c.logsCreateFailure);
    if (!action) continue;
    EXPECT_EQ(action->getGraphic()->gid, c.graphic);
    EXPECT_EQ(action->getPage(), page);
    EXPECT_TRUE(action->isSend2Remote);
    EXPECT_FALSE(action->id) << "the peer gave no id";
  }
}

TEST_F(ActionDrawCodecsTest, GidOfTraceActions) {
  struct Case {
    const char* fields;
    bool made;
    const char* graphic;  // nullptr: made without graphic
  };
  // Only a gid of the wrong JSON type stops the load. An unknown id, a graphic of another class,
  // null and a missing key all give an action whose traceGraphic is empty, which callers have to
  // expect.
  const Case cases[] = {
      {R"("gid":"g_trace")", true, "g_trace"}, {R"("gid":"g_gone")", true, nullptr},
      {R"("gid":"g_line")", true, nullptr},    {R"("gid":null)", true, nullptr},
      {R"("id":"a")", true, nullptr},          {R"("gid":5)", false, nullptr},
  };
  FActionDrawTraceLoader loader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const auto action = std::dynamic_pointer_cast<FActionDrawTrace>(load(loader, c.fields));
    ASSERT_EQ(bool(action), c.made);
    if (!action) continue;
    EXPECT_EQ(action->getType(), FActionType::action_drawtrace);
    if (c.graphic) {
      ASSERT_TRUE(action->traceGraphic);
      EXPECT_EQ(action->traceGraphic->gid, c.graphic);
    } else {
      EXPECT_FALSE(action->traceGraphic);
    }
  }
}

TEST_F(ActionDrawCodecsTest, AuthorTable) {
  GlobalDataManager::instance().userInfo =
      std::make_shared<FUserInfo>("100", FRoleType::owner, "me");
  struct Case {
    const char* name;
    const char* author;  // nullptr: no "a_u_info"
    bool made;
    bool hasAuthor;
    const char* number;
    FRoleType role;
    bool remote;
  };
  // The sender's flags are not believed: number 100 sent as remote becomes local, 200 sent as
  // local becomes remote, and isCacheMsg ends true even when sent false. A null or non-object
  // author gives a default one with an empty number, while a missing key gives none. A role of 2.7
  // is cut to 2 and a text role falls back to owner, but a wrong type in one of the other fields
  // refuses the whole action.
  const Case cases[] = {
      {"same number",
       R"({"id":"100","roleType":2,"nickName":"a","isRemoteMode":true,"isCacheMsg":false})", true,
       true, "100", FRoleType::participant, false},
      {"other number", R"({"id":"200","roleType":1,"nickName":"b","isRemoteMode":false})", true,
       true, "200", FRoleType::owner, true},
      {"null", "null", true, true, "", FRoleType::owner, true},
      {"not an object", "[1]", true, true, "", FRoleType::owner, true},
      {"missing", nullptr, true, false, "", FRoleType::owner, false},
      {"role as text", R"({"id":"200","roleType":"2"})", true, true, "200", FRoleType::owner, true},
      {"role as real", R"({"id":"200","roleType":2.7})", true, true, "200", FRoleType::participant,
       true},
      {"id a number", R"({"id":200})", false, false, "", FRoleType::owner, false},
      {"nick a number", R"({"id":"200","nickName":3})", false, false, "", FRoleType::owner, false},
      {"remote a text", R"({"id":"200","isRemoteMode":"yes"})", false, false, "", FRoleType::owner,
       false},
      {"cache a number", R"({"id":"200","isCacheMsg":1})", false, false, "", FRoleType::owner,
       false},
  };
  FActionDrawTraceLoader loader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null gid still makes a trace action, so the author alone decides whether the load
    // succeeds.
    const std::string fields = c.author ? std::string(R"("gid":null,"a_u_info":)") + c.author
                                        : std::string(R"("gid":null)");
    const auto action = load(loader, fields);
    ASSERT_EQ(bool(action), c.made);
    if (!action) continue;
    ASSERT_EQ(bool(action->userInfo), c.hasAuthor);
    if (!c.hasAuthor) continue;
    EXPECT_EQ(action->userInfo->qxNumber, c.number);
    EXPECT_EQ(action->userInfo->roleType, c.role);
    EXPECT_EQ(action->userInfo->isRemoteMode, c.remote);
    EXPECT_TRUE(action->userInfo->isCacheMsg);
  }
  // Without a local user every author is a peer.
  GlobalDataManager::instance().userInfo.reset();
  // Number 100 was local in the first case above; with nobody to compare it with, it counts as
  // remote.
  const auto action = load(loader, R"("a_u_info":{"id":"100"})");
  ASSERT_TRUE(action);
  EXPECT_TRUE(action->userInfo->isRemoteMode);
}

TEST_F(ActionDrawCodecsTest, IdAndStateAreLenient) {
  struct Case {
    const char* fields;
    std::optional<std::string> id;
    std::optional<int> state;
  };
  // Values of the wrong type are left out and the action is still made: text for state, the real
  // 2.0, and 99999999999, which is above the int limit of 2147483647, all give no state.
  const Case cases[] = {
      {R"("gid":"g_line","id":"a_1","state":2)", "a_1", 2},
      {R"("gid":"g_line","id":42,"state":"2")", std::nullopt, std::nullopt},
      {R"("gid":"g_line","id":null,"state":2.0)", std::nullopt, std::nullopt},
      {R"("gid":"g_line","state":99999999999)", std::nullopt, std::nullopt},
  };
  FActionDrawLineLoader loader;
  for (const auto& c : cases) {
    const auto action = load(loader, c.fields);
    ASSERT_TRUE(action) << c.fields;
    EXPECT_EQ(action->id, c.id) << c.fields;
    EXPECT_EQ(action->state, c.state) << c.fields;
  }
}

TEST_F(ActionDrawCodecsTest, SaversWriteCommonKeysThenGid) {
  auto trace = std::make_shared<FActionDrawTrace>(page);
  trace->id = "p_1_a_1";
  trace->state = 2;
  trace->userInfo = std::make_shared<FUserInfo>("100", FRoleType::participant, "Ann");
  trace->traceGraphic =
      std::dynamic_pointer_cast<FGraphicTrace>(page->graphicManager->getGraphicById("g_trace"));
  FActionDrawTraceSaver traceSaver;
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(traceSaver.save4Remote(*trace)->dump(),
            R"({"id":"p_1_a_1","type":0,"state":2,"a_u_info":{"id":"100","roleType":2,)"
            R"("isRemoteMode":false,"nickName":"Ann","isCacheMsg":false},"gid":"g_trace"})");

  // An action with nothing set: state is written as 0, not null, while id, author and gid stay as
  // null keys.
  HoldingAction line(page, 14, 9);
  FActionDrawLineSaver lineSaver;
  EXPECT_EQ(lineSaver.save4Remote(line)->dump(),
            R"({"id":null,"type":14,"state":0,"a_u_info":null,"gid":null})");
  // Another class: the shape savers keep the common keys, the trace saver gives nothing.
  FActionDrawCircleSaver circleSaver;
  EXPECT_EQ(circleSaver.save4Remote(line)->dump(),
            R"({"id":null,"type":14,"state":0,"a_u_info":null})");
  EXPECT_FALSE(traceSaver.save4Remote(line));
}

}  // namespace
