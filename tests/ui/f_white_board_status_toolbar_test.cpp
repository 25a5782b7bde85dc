/*
 * Drives the white board through the text commands its host sends and checks what each leaves
 * behind. The word tables that turn a message's words into settings are checked first, without a
 * board. The board tests then run commands on a fixture and read back the tool settings, the
 * active gesture, the page and the log. A board has no gestures until it joins, so tests that
 * expect a tool to be selected join first. Global data and the log outlive a single command, which
 * is why tables rebuild the board between rows and open a fresh log capture where they read it.
 */
#include "ui/f_white_board_status_toolbar.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class ToolWordsTest : public WbTest {};

// The match is exact and case-sensitive: "m" is stroke 4 and text 28, while "M" gives nothing. The
// two tables differ on "ml", which is stroke 5 but has no text size.
TEST_F(ToolWordsTest, SizeWords) {
  // An empty optional means that the word is unknown. The commands then keep the setting they had,
  // so a caller must not read it as a size of 0.
  const std::vector<std::tuple<std::string, std::optional<int>, std::optional<int>>> cases = {
      {"s", 2, 20},
      {"sm", 3, 24},
      {"m", 4, 28},
      {"ml", 5, std::nullopt},
      {"l", 6, 32},
      {"", std::nullopt, std::nullopt},
      {"xl", std::nullopt, std::nullopt},
      {"M", std::nullopt, std::nullopt},
  };
  for (const auto& [word, stroke, text] : cases) {
    EXPECT_EQ(FWhiteBoardStatusToolbar::strokeSizeOfWord(word), stroke) << word;
    EXPECT_EQ(FWhiteBoardStatusToolbar::textSizeOfWord(word), text) << word;
  }
}

TEST_F(ToolWordsTest, ShapeStyleAndBrushWords) {
  const std::vector<std::pair<std::string, LineType::Value>> shapes = {
      {"line", LineType::LINE},
      {"solidArrow", LineType::SOLID_SINGLE},
      {"solidDArrow", LineType::SOLID_DOUBLE},
      {"hollowArrow", LineType::HOLLOW_SINGLE},
      {"hollowDArrow", LineType::HOLLOW_DOUBLE},
      {"parallelogram", LineType::PARALLELOGRAM},
      {"capsule", LineType::CAPSULE},
      {"rhombus", LineType::RHOMBUS},
      {"hexagon", LineType::HEXAGON},
      {"circle", LineType::CIRCLE},
      {"triangle", LineType::TRIANGLE},
      {"rect", LineType::RECT},
      {"pentagon", LineType::PENTAGON},
  };
  for (const auto& [word, type] : shapes) {
    const auto got = FWhiteBoardStatusToolbar::lineTypeOfWord(word);
    // This has to stop the test, because the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(got.has_value()) << word;
    EXPECT_EQ(LineType::Value(*got), type) << word;
  }
  EXPECT_FALSE(FWhiteBoardStatusToolbar::lineTypeOfWord("square").has_value());
  EXPECT_FALSE(FWhiteBoardStatusToolbar::lineTypeOfWord("").has_value());

  // Unlike the other lookups this one returns a plain value, so there is no "unknown" answer:
  // whatever is not one of the two style words means not filled.
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("fill"), FShapeTransparentType::solid);
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("translucent"),
            FShapeTransparentType::semiTransparent);
  // The word for FShapeTransparentType::solid is "fill". The enumerator's own name is not a style
  // word and falls through to fully transparent.
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("solid"), FShapeTransparentType::fullyTransparent);
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord(""), FShapeTransparentType::fullyTransparent);

  EXPECT_EQ(FWhiteBoardStatusToolbar::penTypeOfWord("normal"),
            std::optional<PenType>(PenType::NORMALPEN));
  EXPECT_EQ(FWhiteBoardStatusToolbar::penTypeOfWord("pressure"),
            std::optional<PenType>(PenType::PRESSURES));
  EXPECT_FALSE(FWhiteBoardStatusToolbar::penTypeOfWord("fountain").has_value());
}

}  // namespace

#include "action/f_action_manager.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_undo4_remote.h"
#include "gesture/f_gesture_draw_shapes.h"
#include "graphic/f_graphic_manager.h"
#include "message/trn_drawer_action_msg.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/empty_bg_drawable.h"
#include "plugins/pelorin_plugin.h"
#include "tests/log_capture.h"
#include "tests/ui/host_command_fixture.h"

namespace {

// What the tool commands leave behind: settings, gesture index and the active gesture's props.
struct ToolCase {
  const char* name;
  // Type and message pairs, run in this order on one freshly joined board, so a later command can
  // show what it keeps from an earlier one.
  std::vector<std::pair<std::string, std::string>> commands;
  // Gets the state after the last command. It may be null when a row only cares about the gesture
  // index.
  std::function<void(const FWhiteBoardStatusState&)> check;
  // Position of the gesture that must be active at the end. It is compared in each row, also when
  // none of the optional values below is given.
  int gestureIndex;
  // Checked only where the board has a gesture at that index.
  std::optional<QRgb> color = std::nullopt;
  // An empty optional leaves that property unchecked. With all four empty the gesture is not
  // examined at all, which the eraser and select rows use.
  std::optional<double> size = std::nullopt;
  // The gesture holds this as a number of its own: the rows expect 4 with the pressure brush and 2
  // with the normal pen and the marker.
  std::optional<int> penType = std::nullopt;
  // Held apart from the alpha inside the colour. The marker row expects 127 here, while its colour
  // 0x8000BF50 carries 0x80, which is 128.
  std::optional<int> alpha = std::nullopt;
};

class ToolCommandTest : public HostCommandTest {};

TEST_F(ToolCommandTest, CommandTable) {
  const std::vector<ToolCase> cases = {
      {"pen: three digits, size l, pressure",
       {{"tool_pen", R"({"color":"F00","size":"l","brush":"pressure"})"}},
       [](const auto& s) {
         // The '#' may be left out, and three digits are doubled: F00 becomes FF0000, with full
         // alpha in front.
         EXPECT_EQ(s.toolbar().tools().penColor.rgba(), 0xFFFF0000);
         EXPECT_EQ(s.toolbar().tools().penStrokeWidth, 6);
         EXPECT_EQ(s.toolbar().tools().penType, PenType::PRESSURES);
         EXPECT_TRUE(s.isDrawEnabled());
         EXPECT_TRUE(s.isImageCursor());
       },
       3,
       0xFFFF0000,
       6.0,
       4,
       255},
      {"pen: a colour word keeps the colour, size and brush still apply",
       {{"tool_pen", R"({"color":"red","size":"s","brush":"pressure"})"}},
       [](const auto& s) {
         // "red" is no colour to the parser, so the initial black stays. The bad colour does not
         // stop the command: "s" still gives width 2.
         EXPECT_EQ(s.toolbar().tools().penColor.rgba(), 0xFF000000);
         EXPECT_EQ(s.toolbar().tools().penStrokeWidth, 2);
         EXPECT_EQ(s.toolbar().tools().penType, PenType::PRESSURES);
       },
       3,
       0xFF000000,
       2.0,
       4,
       255},
      {"pen: unknown words change nothing",
       {{"tool_pen", R"({"color":"#00ff00","size":"xl","brush":"fountain"})"}},
       [](const auto& s) {
         // The colour in this message is good and does reach the gesture. Only the unknown size
         // and brush fall back to what was set before, here the initial 3 and the normal pen.
         EXPECT_EQ(s.toolbar().tools().penStrokeWidth, 3);
         EXPECT_EQ(s.toolbar().tools().penType, PenType::NORMALPEN);
       },
       3,
       0xFF00FF00,
       3.0,
       2,
       255},
      {"marker after a pressure pen: alpha 127, normal pen",
       {{"tool_pen", R"({"color":"#000000","brush":"pressure"})"},
        {"tool_highlightpen", R"({"color":"#8000BF50","size":"m"})"}},
       [](const auto& s) {
         // Eight digits are read with the alpha first, so 80 is the alpha and 00BF50 the colour.
         EXPECT_EQ(s.toolbar().tools().markerColor.rgba(), 0x8000BF50);
         EXPECT_EQ(s.toolbar().tools().markerStrokeWidth, 4);
         EXPECT_EQ(s.toolbar().tools().penType, PenType::PRESSURES);  // the pen's own setting stays
       },
       3,
       0x8000BF50,
       4.0,
       2,
       127},
      {"shape: unknown shape keeps the line, no style is fully transparent",
       {{"tool_shape", R"({"color":"#123456","shape":"star","style":"fill"})"},
        {"tool_shape", R"({"color":"#123456","shape":"star"})"}},
       [](const auto& s) {
         // "star" is unknown and leaves the initial line, which is why the row expects the line's
         // gesture.
         EXPECT_EQ(LineType::Value(s.toolbar().tools().lineType), LineType::LINE);
         // The first command asked for "fill", yet the second one, with no style, clears it. A
         // missing style is a setting, where a missing size keeps the old one.
         EXPECT_EQ(s.toolbar().tools().shapeTransparentType,
                   FShapeTransparentType::fullyTransparent);
         EXPECT_EQ(s.toolbar().tools().lineColor.rgba(), 0xFF123456);
         EXPECT_EQ(s.toolbar().tools().lineStrokeWidth, 6);
       },
       2,
       0xFF123456,
       6.0,
       std::nullopt,
       255},
      {"shape: circle, fill, small",
       {{"tool_shape", R"({"color":"#F00","shape":"circle","style":"fill","size":"s"})"}},
       [](const auto& s) {
         EXPECT_EQ(LineType::Value(s.toolbar().tools().lineType), LineType::CIRCLE);
         EXPECT_EQ(s.toolbar().tools().shapeTransparentType, FShapeTransparentType::solid);
         EXPECT_EQ(s.toolbar().tools().lineStrokeWidth, 2);
       },
       9,
       0xFFFF0000,
       2.0,
       std::nullopt,
       255},
      {"shape: every arrow goes to the arrow gesture",
       {{"tool_shape", R"({"color":"#F00","shape":"hollowDArrow","style":"translucent"})"}},
       [](const auto& s) {
         // The arrow kinds share one gesture, so the index alone does not tell them apart; the
         // kind is read from the line type.
         EXPECT_EQ(LineType::Value(s.toolbar().tools().lineType), LineType::HOLLOW_DOUBLE);
         EXPECT_EQ(s.toolbar().tools().shapeTransparentType,
                   FShapeTransparentType::semiTransparent);
       },
       4,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"shape: pentagon", {{"tool_shape", R"({"color":"#F00","shape":"pentagon"})"}}, nullptr, 12},
      {"text: ml is no text size",
       {{"tool_text", R"({"color":"#00F","size":"l"})"},
        {"tool_text", R"({"color":"#00F","size":"ml"})"}},
       [](const auto& s) {
         // "l" sets 32 first. "ml" is a stroke size only, so the second command leaves the 32
         // alone.
         EXPECT_EQ(s.toolbar().tools().textFontSize, 32);
         EXPECT_EQ(s.toolbar().tools().textColor.rgba(), 0xFF0000FF);
       },
       13},
      {"eraser", {{"tool_eraser", ""}}, [](const auto& s) { EXPECT_TRUE(s.isDrawEnabled()); }, 1},
      {"select", {{"tool_select", ""}}, [](const auto& s) { EXPECT_TRUE(s.isDrawEnabled()); }, 14},
      {"mouse stops the pen and turns input off",
       {{"tool_pen", R"({"color":"#000"})"}, {"tool_mouse", ""}},
       [](const auto& s) {
         // The mouse does not deselect the pen: its gesture stays active at index 3 but is
         // disabled.
         EXPECT_FALSE(s.isDrawEnabled());
         EXPECT_FALSE(s.isImageCursor());
         EXPECT_FALSE(s.localDispatcher()->activeGesture()->isEnabled());
       },
       3},
      {"laser pen",
       {{"tool_pen", R"({"color":"#000"})"}, {"tool_laserpen", ""}},
       [](const auto& s) {
         // The laser also leaves the pen's index at 3. It differs from drawing by the two flags
         // checked here.
         EXPECT_FALSE(s.isDrawEnabled());
         EXPECT_TRUE(s.isLaserMode());
       },
       3},
      {"setting, save and unknown types do nothing",
       {{"tool_pen", R"({"color":"#000"})"},
        {"tool_setting", ""},
        {"tool_save", ""},
        {"tool_unknown", "{"}},
       [](const auto& s) { EXPECT_TRUE(s.isDrawEnabled()); },
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the board so that no setting leaks from row to row. Tearing down first keeps the
    // calls paired, as the framework has already done one SetUp and will do the last TearDown.
    TearDown();
    SetUp();
    // Joining creates the gestures. Without it a tool command would have nothing to select and the
    // index would stay at -1.
    join();
    for (const auto& [type, message] : c.commands) run(type, message);
    if (c.check) c.check(*state);
    EXPECT_EQ(activeIndex(), c.gestureIndex);
    if (!c.color && !c.size && !c.penType && !c.alpha) continue;  // no setting to check
    // Null when the active gesture is not of the kind that carries colour and size, so a row that
    // gives values for such a tool fails here and does not crash below.
    const auto trace = activeTrace();
    ASSERT_NE(trace, nullptr) << "the tool's gesture takes no settings";
    // A value the row leaves out is compared with itself and passes. A given one, such as size
    // 6.0, replaces it and is really checked.
    EXPECT_EQ(trace->color.rgba(), c.color.value_or(trace->color.rgba()));
    EXPECT_EQ(trace->size, c.size.value_or(trace->size));
    EXPECT_EQ(trace->penType, c.penType.value_or(trace->penType));
    EXPECT_EQ(trace->alpha, c.alpha.value_or(trace->alpha));
  }
}

TEST_F(ToolCommandTest, ShapeToolPushesTheArrowKindAndTheFill) {
  join();
  run("tool_shape", R"({"color":"#F00","shape":"solidDArrow","size":"m"})");
  // The cast proves that the arrow gesture became active, and gives access to its line type, which
  // the general trace does not show.
  auto arrow = std::dynamic_pointer_cast<FGestureDrawArrowLine>(activeTrace());
  ASSERT_TRUE(arrow);
  EXPECT_EQ(LineType::Value(arrow->lineType), LineType::SOLID_DOUBLE);
  EXPECT_EQ(arrow->size, 4.0);
  run("tool_shape", R"({"color":"#F00","shape":"hollowArrow"})");
  // Reads the pointer taken after the first command: a second arrow command has to update the same
  // gesture object, not put another in its place.
  EXPECT_EQ(LineType::Value(arrow->lineType), LineType::HOLLOW_SINGLE);

  run("tool_shape", R"({"color":"#00F","shape":"rhombus","style":"translucent"})");
  auto rhombus = std::dynamic_pointer_cast<FGestureDrawRhombus>(activeTrace());
  ASSERT_TRUE(rhombus);
  // The fill reaches the gesture as well as the toolbar's settings, in the same command that
  // selects it.
  EXPECT_EQ(rhombus->fill, FShapeTransparentType::semiTransparent);
  EXPECT_EQ(rhombus->color.rgba(), 0xFF0000FF);
}

TEST_F(ToolCommandTest, UnusableMessagesFailAfterTheFlagAndCursorButChangeNoSetting) {
  // A colour that is missing or not a text makes the whole message unusable, unlike a text that is
  // merely no colour. The good sizes beside it must therefore not be applied either.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"tool_pen", "not json"},         {"tool_pen", "[1]"},
      {"tool_pen", R"({"size":"l"})"},  {"tool_pen", R"({"color":5,"size":"l"})"},
      {"tool_highlightpen", "{"},       {"tool_shape", R"({"shape":"circle"})"},
      {"tool_text", R"({"size":"l"})"}, {"WindowResized", "{"},
  };
  for (const auto& [type, message] : bad) {
    SCOPED_TRACE(type + " " + message);
    TearDown();
    SetUp();
    join();
    // Calling the command directly lets the exception through. On the channel the same failure
    // ends up as a log line.
    EXPECT_ANY_THROW(run(type, message));
    EXPECT_EQ(state->toolbar().tools().penStrokeWidth, 3);
    EXPECT_EQ(state->toolbar().tools().penColor.rgba(), 0xFF000000);
    EXPECT_EQ(LineType::Value(state->toolbar().tools().lineType), LineType::LINE);
    EXPECT_EQ(state->toolbar().tools().textFontSize, 20);
    EXPECT_EQ(activeIndex(), -1);  // no tool was selected
    // Joining leaves drawing off, so a true flag here shows that the tool command switched it on
    // before it read the message. WindowResized does not touch the flag.
    EXPECT_EQ(state->isDrawEnabled(), type != "WindowResized");
  }
}

TEST_F(ToolCommandTest, ThroughTheChannelABadMessageIsLoggedAndTheBoardGoesOn) {
  join();
  LogCapture log;
  MethodResult answer = MethodResult::error("none", "");
  bool answered = false;
  // The callback writes to locals of this test by reference, so the wait below must see the answer
  // before they go out of scope.
  host->channel.invokeMethod("call", Json{{"type", "tool_pen"}, {"message", "{oops"}},
                             [&](const MethodResult& r) { answer = r, answered = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered && log.contains("命令出错"); }, 2000));
  EXPECT_TRUE(answer.isSuccess());  // the host is not told
  // A good command sent after the bad one shows that the channel still delivers. Its effect
  // arrives later, hence the wait on the colour.
  host->call("tool_pen", R"({"color":"#00F"})");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return state->toolbar().tools().penColor.rgba() == 0xFF0000FF; }, 2000));
}

struct JoinCase {
  const char* name;
  std::string message;
  FRoleType role;
  // Expected remote mode. It goes with the role in these rows: false for the owner, true for a
  // participant.
  bool remote;
  // Expected canvas kind. Only the rows with isInfinity 0 are finite; leaving the field out counts
  // as infinite.
  bool infinity;
};

TEST_F(ToolCommandTest, JoinTable) {
  // The role is judged as a number: 0 and 0.0 both make the owner, while the text "0" is not a
  // number and falls to participant like 1.
  const std::vector<JoinCase> cases = {
      {"role 0, isInfinity 0",
       R"({"number":"7","role":0,"nickName":"A","sessionId":"s","owerNumber":"7","isInfinity":0,"marsHost":"h"})",
       FRoleType::owner, false, false},
      {"role \"0\" is a text: participant",
       R"({"number":"7","role":"0","nickName":"A","sessionId":"s","owerNumber":"1","isInfinity":0,"marsHost":"h"})",
       FRoleType::participant, true, false},
      {"role 1, isInfinity missing",
       R"({"number":"7","role":1,"nickName":"A","sessionId":"s","owerNumber":"1","marsHost":"h"})",
       FRoleType::participant, true, true},
      {"role 0.0, isInfinity 1",
       R"({"number":"7","role":0.0,"nickName":"A","sessionId":"s","owerNumber":"7","isInfinity":1,"marsHost":"h"})",
       FRoleType::owner, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run("tool_pen", R"({"color":"#000"})");  // before joining there are no gestures to select
    LogCapture log;
    // Must be taken before the join, which gives the state another local dispatcher.
    const auto launchDispatcher = state->localDispatcher();
    run("JoinWhiteBoard", c.message);

    const auto user = state->mars().userManager().currentUserInfo;
    EXPECT_EQ(user->qxNumber, "7");
    EXPECT_EQ(user->nickName, "A");
    EXPECT_EQ(user->sessionId, "s");
    EXPECT_EQ(user->roleType, c.role);
    EXPECT_EQ(user->isRemoteMode, c.remote);
    // The user is held in two places, the session's user manager and the global data, and a join
    // has to update both together.
    EXPECT_EQ(GlobalDataManager::instance().userInfo, user);
    EXPECT_EQ(GlobalDataManager::instance().isInfinity, c.infinity);
    EXPECT_EQ(state->mars().session().marsHost, "h");
    // The pen command before the join does not carry over: after joining, a tool has to be chosen
    // again before drawing works.
    EXPECT_FALSE(state->isDrawEnabled());
    // Fresh gestures, none active; the launch user's dispatcher stays registered.
    EXPECT_EQ(state->localDispatcher()->gestures().size(), 15u);
    EXPECT_EQ(activeIndex(), -1);
    EXPECT_NE(std::find(state->dispatchers().begin(), state->dispatchers().end(), launchDispatcher),
              state->dispatchers().end());
    // The dispatcher made by the join is added at the end of the list and is the one that serves
    // local input from then on.
    EXPECT_EQ(state->dispatchers().back(), state->localDispatcher());
    // The first page's background for the canvas kind.
    const auto bg = state->pages().manager()->pages.front()->background;
    if (c.infinity) {
      EXPECT_NE(std::dynamic_pointer_cast<EmptyBgDrawable>(bg), nullptr);
    } else {
      // Stops here when the finite canvas has no dotted background, before its colour is read.
      ASSERT_NE(std::dynamic_pointer_cast<DotDrawable>(bg), nullptr);
      EXPECT_EQ(bg->getBgColor(), DefaultBgColors::DarkBgColor());
    }
    // The join opens a connection; the host is no Redis URL, so the link fails and the board
    // goes on offline.
    EXPECT_NE(state->mars().session().marsConnection, nullptr);
    run("tool_pen", R"({"color":"#000"})");
    EXPECT_EQ(activeIndex(), 3);
  }
}

TEST_F(ToolCommandTest, AJoinWithABadFieldChangesNothing) {
  // The rows spoil one thing at a time: a wrong type, a missing field, a null, a message that is
  // no object, broken JSON, or a session id that cannot be used with a Redis host.
  const std::vector<std::string> bad = {
      R"({"number":"7","role":0,"nickName":"A","sessionId":"s","owerNumber":"7","isInfinity":1,"marsHost":5})",
      R"({"number":"7","role":0,"nickName":"A","sessionId":"s","owerNumber":"7","isInfinity":1})",
      R"({"number":7,"role":0,"nickName":"A","sessionId":"s","owerNumber":"7","marsHost":"h"})",
      R"({"number":"7","role":0,"nickName":null,"sessionId":"s","owerNumber":"7","marsHost":"h"})",
      R"({"number":"7","role":0,"nickName":"A","owerNumber":"7","marsHost":"h"})",
      R"({"number":"7","role":0,"nickName":"A","sessionId":"s","owerNumber":["7"],"marsHost":"h"})",
      R"(["JoinWhiteBoard"])",
      "{",
      // Through Redis a session id is a hash tag of its own.
      R"({"number":"7","role":0,"nickName":"A","sessionId":"","owerNumber":"7","marsHost":"redis://127.0.0.1:1"})",
      R"({"number":"7","role":0,"nickName":"A","sessionId":"a{b","owerNumber":"7","marsHost":"redis://127.0.0.1:1"})",
      R"({"number":"7","role":0,"nickName":"A","sessionId":"}","owerNumber":"7","marsHost":"redis://127.0.0.1:1"})",
  };
  for (const auto& message : bad) {
    SCOPED_TRACE(message);
    TearDown();
    SetUp();
    // Taken before the command, as the checks below compare against them to show that a failing
    // join has replaced neither.
    const auto user = state->mars().userManager().currentUserInfo;
    const auto bg = state->pages().manager()->pages.front()->background;
    LogCapture log;
    EXPECT_ANY_THROW(run("JoinWhiteBoard", message));
    EXPECT_EQ(state->mars().userManager().currentUserInfo, user);
    EXPECT_EQ(GlobalDataManager::instance().userInfo, user);
    // Several rows leave out isInfinity, which a successful join reads as true. False therefore
    // shows that the flag was not written before the bad field was found.
    EXPECT_FALSE(GlobalDataManager::instance().isInfinity);
    EXPECT_EQ(state->pages().manager()->pages.front()->background, bg);
    // Gestures are made only once the join is accepted, so an empty list means the board is still
    // in its state before joining.
    EXPECT_TRUE(state->localDispatcher()->gestures().empty());
    EXPECT_TRUE(state->mars().session().marsHost.empty());
    EXPECT_FALSE(log.contains("捕获到异常: "));  // no connection was tried
  }
}

// The host is answered before the command runs: a refused session id is a refusal line, the
// form in which wbhost tells its user at once.
TEST_F(ToolCommandTest, ARefusedSessionIdIsSaidAsARefusal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the session id is empty"},
      {"room{1}", "the session id holds '{' or '}'"},
  };
  // The board is not rebuilt between the rows: a refused join changes nothing, so the second row
  // starts from the same state.
  for (const auto& [sessionId, reason] : cases) {
    SCOPED_TRACE(sessionId);
    LogCapture log;
    const Json join{{"number", "7"},
                    {"role", 0},
                    {"nickName", "A"},
                    {"sessionId", sessionId},
                    {"owerNumber", "7"},
                    {"isInfinity", 0},
                    {"marsHost", "redis://127.0.0.1:1"}};
    // Goes through the channel, where the exception becomes a log line. That line is the only sign
    // of the refusal, so the test has to wait for it.
    host->call("JoinWhiteBoard", join.dump());
    const QString line = QString::fromStdString("命令出错 type: JoinWhiteBoard -> " + reason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(line); }, 10000));
    for (const auto& l : log.lines()) {
      if (!l.contains(line)) continue;
      // Splits the line back into the command type and the reason, the two parts checked below.
      const auto refusal = PelorinPlugin::refusalOf(l.toStdString());
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->first, "JoinWhiteBoard");
      EXPECT_NE(refusal->second.find("the board does not join"), std::string::npos);
    }
    EXPECT_TRUE(state->mars().session().marsHost.empty());
    EXPECT_TRUE(state->localDispatcher()->gestures().empty());
  }
}

// A board of its own keeps its session in memory: any id will do, the empty one too.
TEST_F(ToolCommandTest, ABoardOfItsOwnTakesAnySessionId) {
  // The same ids that are refused with a Redis host are accepted for both an empty host and
  // "local".
  for (const std::string host : {"", "local"}) {
    for (const std::string sessionId : {"", "a{b}"}) {
      SCOPED_TRACE(host + " " + sessionId);
      TearDown();
      SetUp();
      const Json join{{"number", "7"},          {"role", 0},         {"nickName", "A"},
                      {"sessionId", sessionId}, {"owerNumber", "7"}, {"isInfinity", 0},
                      {"marsHost", host}};
      run("JoinWhiteBoard", join.dump());
      EXPECT_EQ(state->mars().userManager().currentUserInfo->sessionId, sessionId);
      // The full set of gestures shows that the join went through to its end and did not stop
      // after storing the user.
      EXPECT_EQ(state->localDispatcher()->gestures().size(), 15u);
    }
  }
}

TEST_F(ToolCommandTest, WindowSizeOnlyCountsOnAnInfiniteCanvas) {
  join();  // not infinite
  const QSizeF before = state->canvasSize();
  run("WindowResized", R"({"width":1000,"height":500})");
  EXPECT_EQ(state->canvasSize(), before);
  // On a finite canvas the command is turned down before the rebuild, not just without a change of
  // size.
  EXPECT_EQ(resizes, 0);

  // Joining again on the same board switches it to an infinite canvas; no new fixture is needed.
  join(
      R"({"number":"1","role":0,"nickName":"A","sessionId":"s","owerNumber":"1","isInfinity":1,"marsHost":""})");
  LogCapture log;
  run("WindowResized", R"({"width":1000.5,"height":500})");
  EXPECT_EQ(state->canvasSize(), QSizeF(1000.5, 500));
  EXPECT_EQ(resizes, 1);
  EXPECT_TRUE(log.contains(R"({"ws_w":1000,"ws_h":500,"type":1})"));  // the owner sends its size
  // The canvas keeps the fraction, 1000.5, while the global value and the message to the peers
  // hold whole pixels, 1000.
  EXPECT_EQ(GlobalDataManager::instance().screenWidth, 1000);

  // A new capture starts empty. With the first one the size message sent earlier would still be
  // found.
  LogCapture again;
  run("WindowResized", R"({"width":1000.5,"height":500})");  // the same size: only the rebuild
  EXPECT_EQ(resizes, 2);
  EXPECT_FALSE(again.contains("ws_w"));

  // Both values are read before anything is applied: a text for the width or a missing height
  // throws and leaves size and rebuild count as they were.
  EXPECT_ANY_THROW(run("WindowResized", R"({"width":"wide","height":500})"));
  EXPECT_ANY_THROW(run("WindowResized", R"({"width":10})"));
  EXPECT_EQ(state->canvasSize(), QSizeF(1000.5, 500));
  EXPECT_EQ(resizes, 2);
  EXPECT_NO_THROW(run("WindowResized", R"({"width":1e300,"height":500})"));  // no overflow
}

// Whatever part of a command the board does not take is logged with the reason, in the one form
// the host tool recognises.
TEST_F(ToolCommandTest, EveryRefusalIsLoggedWithItsReason) {
  struct Case {
    const char* type;
    const char* message;
    // A part of the expected reason, searched for in the logged text, so the wording around it may
    // vary.
    const char* reason;  // empty: nothing refused
  };
  const Case cases[] = {
      {"tool_pen", R"({"color":"blue","size":"m"})", R"("color" "blue" is not a colour)"},
      {"tool_pen", R"({"colour":"#00F"})", R"("color" is not a text)"},
      {"tool_pen", R"({"color":"#00F","size":"xl"})", R"("size" "xl" is not a word)"},
      {"tool_pen", R"({"color":"#00F","brush":7})", R"("brush" 7 is not a word)"},
      {"tool_shape", R"({"color":"#00F","shape":"square"})", R"("shape" "square" is not a word)"},
      {"tool_shape", R"({"color":"#00F","style":"solid"})", "the shape is not filled"},
      {"tool_text", R"({"color":"#00F","size":"ml"})", R"("size" "ml" is not a word)"},
      {"tool_pen", "{oops", "not JSON"},
      {"SnapShot", "{}", R"(no "filePath")"},
      {"SnapShot", R"({"filePath":""})", R"(no "filePath")"},
      {"WindowResized", R"({"width":10,"height":10})", "only an infinite canvas"},
      {"tool_penn", "", "not a command of the board"},
      {"tool_pen", R"({"color":"#00F","size":"m","brush":"normal"})", ""},
      {"tool_shape", R"({"color":"#00F","shape":"rect","style":"fill"})", ""},
      {"tool_save", "", ""},
  };
  // A finite board, which the WindowResized row needs in order to be refused.
  join();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    LogCapture log;
    try {
      // Calls the plugin's callback directly, so refusals come out in two ways: some are logged
      // while the command goes on, others are thrown. The catch logs the thrown ones, and both
      // kinds are then read from the log.
      state->toolbar().hostPlugin().callback(c.type, c.message);
    } catch (const std::exception& e) {
      PelorinPlugin::logRefusal(c.type, e.what());  // as the channel does
    }
    std::vector<std::string> reasons;
    for (const QString& line : LogCapture::lines()) {
      // Other lines logged by the command give no value here and are passed over.
      if (const auto refusal = PelorinPlugin::refusalOf(line.toStdString())) {
        EXPECT_EQ(refusal->first, c.type);
        reasons.push_back(refusal->second);
      }
    }
    if (!*c.reason) {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(reasons.empty()) << reasons.front();
      continue;
    }
    // Exactly one line per refusal: a reason that is both logged and thrown would show up twice
    // here.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons.front().find(c.reason), std::string::npos) << reasons.front();
  }
}

TEST(PelorinPluginRefusalTest, OnlyARefusalLineReadsAsOne) {
  LogCapture log;
  // The reason holds " -> " itself, the same mark that parts type and reason in the line. Reading
  // it back whole requires the split to be at the first one.
  PelorinPlugin::logRefusal("tool_pen", "\"color\" -> \"x\" is not a colour");
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  const auto refusal = PelorinPlugin::refusalOf(LogCapture::lines().front().toStdString());
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->first, "tool_pen");
  EXPECT_EQ(refusal->second, "\"color\" -> \"x\" is not a colour");
  EXPECT_FALSE(PelorinPlugin::refusalOf("回调 type: tool_pen  , message: {}"));
  // The right opening is not enough: without the arrow and a reason the line is not a refusal.
  EXPECT_FALSE(PelorinPlugin::refusalOf("命令出错 type: tool_pen"));
}

}  // namespace

namespace {

class UndoRedoCommandTest : public DrawingBoardTest {
 protected:
  // The remote markers waiting in the painter's queue, oldest first.
  template <typename Marker>
  std::vector<std::shared_ptr<Marker>> pendingMarkers() const {
    std::vector<std::shared_ptr<Marker>> out;
    // Only looks at the queue and takes nothing out, so two calls in a row see the same markers.
    // They are gone once the painter has worked the queue off, so read them before waiting for it.
    for (const auto& m : state->painter()->queue()->pending()) {
      const auto send = std::dynamic_pointer_cast<TRNDrawerSendActionMsg>(m);
      // The queue also holds messages of other kinds, and send messages whose action is not the
      // wanted marker; both are skipped.
      if (!send) continue;
      if (auto marker = std::dynamic_pointer_cast<Marker>(send->data.action)) out.push_back(marker);
    }
    return out;
  }
};

TEST_F(UndoRedoCommandTest, MarkersGoOutOnlyWhenSomethingWasUndoneOrRedone) {
  drawStroke({300, 300}, {900, 450});
  // Lets the painter finish the stroke, so that it is recorded among the page's actions before
  // they are read.
  waitForPainter();
  const auto actions = state->activePage()->actionManager->getActions();
  ASSERT_EQ(actions.size(), 1u);
  const auto stroke = actions.front();

  run("tool_undo");
  auto undos = pendingMarkers<FActionUndo4Remote>();
  ASSERT_EQ(undos.size(), 1u);
  // The marker names the undone action by its id and carries the user who drew it, so peers can
  // find the same stroke.
  EXPECT_EQ(undos[0]->undoActionId, stroke->id);
  EXPECT_EQ(undos[0]->userInfo, stroke->userInfo);
  EXPECT_TRUE(undos[0]->isSend2Remote);
  EXPECT_TRUE(state->activePage()->actionManager->getActions().size() == 1u);  // kept for redo
  // Empties the queue. Otherwise the first undo's marker would still be waiting and the next check
  // for none would fail.
  waitForPainter();

  run("tool_undo");  // nothing left to undo: nothing for the peers
  EXPECT_TRUE(pendingMarkers<FActionUndo4Remote>().empty());

  run("tool_redo");
  auto redos = pendingMarkers<FActionRedo4Remote>();
  ASSERT_EQ(redos.size(), 1u);
  EXPECT_EQ(redos[0]->redoActionId, stroke->id);
  // As after the undo: the first redo's marker has to leave the queue before the second redo is
  // checked.
  waitForPainter();
  run("tool_redo");
  EXPECT_TRUE(pendingMarkers<FActionRedo4Remote>().empty());
}

TEST_F(UndoRedoCommandTest, UndoStopsTheStrokeInProgress) {
  // A press with no release, so the stroke is still open when the undo arrives.
  FPointerEvent e;
  e.pointer = 1;
  e.position = {300, 300};
  e.timeStamp = 1'000'000;
  state->onPointerDown(e);
  run("tool_undo");
  waitForPainter();
  // The open stroke was ended by the gesture's stop and then undone.
  const auto actions = state->activePage()->actionManager->getActions();
  ASSERT_EQ(actions.size(), 1u);
  // The ended state shows that the undo closed the stroke first. It stays in the list, as undone
  // actions do, which is what the redo below relies on.
  EXPECT_EQ(actions.front()->state, FAction::kStateEnded);
  run("tool_redo");  // it was undone: it can be redone
  ASSERT_EQ(pendingMarkers<FActionRedo4Remote>().size(), 1u);
  EXPECT_EQ(pendingMarkers<FActionRedo4Remote>()[0]->redoActionId, actions.front()->id);
}

}  // namespace

#include <set>
#include <sstream>

#include "tests/log_capture.h"
#include "ui/host_command_reference.h"

namespace {

class HostCommandReferenceTest : public HostCommandTest {};

// The reference names each command the board takes once, and the board takes each it names.
TEST_F(HostCommandReferenceTest, EveryCommandListedIsOneTheBoardTakes) {
  std::set<std::string> types;
  for (const auto& c : hostCommands()) {
    // insert() reports false in second when the type was already there, which catches a command
    // listed twice.
    EXPECT_TRUE(types.insert(c.type).second) << c.type << " twice";
    if (!c.message.empty()) {
      // With exceptions switched off a broken example gives a discarded value, which is no object,
      // so the check below reports it with its command and the loop goes on.
      const auto parsed = Json::parse(c.message, nullptr, false);
      EXPECT_TRUE(parsed.is_object()) << c.type << ": " << c.message;
    }
  }
  // An exact comparison: a command added to or dropped from the reference has to be changed here
  // too.
  EXPECT_EQ(types, (std::set<std::string>{
                       "JoinWhiteBoard", "LeaveWhiteBoard", "tool_select", "tool_mouse", "tool_pen",
                       "tool_highlightpen", "tool_laserpen", "tool_shape", "tool_text",
                       "tool_eraser", "tool_undo", "tool_redo", "tool_clear", "tool_setting",
                       "tool_save", "WindowResized", "ChangeScreenSource", "SnapShot"}));
  // Infinite, where the window's size counts.
  join(
      R"({"number":"10001","role":0,"nickName":"Host","sessionId":"s1","owerNumber":"10001","isInfinity":1,"marsHost":""})");
  for (const auto& c : hostCommands()) {
    // Those would reach a Redis or write a file of the machine's.
    if (c.type == "JoinWhiteBoard" || c.type == "LeaveWhiteBoard" || c.type == "SnapShot") continue;
    SCOPED_TRACE(c.type);
    LogCapture log;
    EXPECT_NO_THROW(run(c.type, c.message));
    // A refused part, such as an unknown size word, is logged without an exception, so the check
    // above would miss it.
    EXPECT_FALSE(log.contains("命令出错")) << "the example is taken whole";
  }
}

// The words the help lists are those the tool commands take.
TEST_F(HostCommandReferenceTest, TheWordsAreTheToolbarsOwn) {
  const std::string text = hostCommandReference();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The help has to fit a terminal: 100 bytes a line, and 200 for the one line that shows the
    // long join message.
    EXPECT_LE(line.size(), 100u + (line.find("JoinWhiteBoard {") != std::string::npos ? 100 : 0))
        << line;
  }
  for (const auto& [word, type] : FWhiteBoardStatusToolbar::shapeWords()) {
    // The space in front keeps a word from being found at the tail of a longer one.
    EXPECT_NE(text.find(" " + word), std::string::npos) << word;
    EXPECT_TRUE(FWhiteBoardStatusToolbar::lineTypeOfWord(word).has_value());
  }
  // The same number as in the shape table tested above, so a new shape word has to be added there
  // as well.
  EXPECT_EQ(FWhiteBoardStatusToolbar::shapeWords().size(), 13u);
  // These are the numbers of the size table above, written out as text. A changed size has to be
  // changed in both tests; "ml" is missing from the text sizes on purpose.
  EXPECT_NE(text.find("size   s 2, sm 3, m 4, ml 5, l 6 (pixels)"), std::string::npos) << text;
  EXPECT_NE(text.find("tool_text: s 20, sm 24, m 28, l 32"), std::string::npos) << text;
  EXPECT_NE(text.find("style  fill, translucent; any other or none: not filled"), std::string::npos)
      << text;
  EXPECT_NE(text.find("brush  normal, pressure;"), std::string::npos) << text;
}

}  // namespace
