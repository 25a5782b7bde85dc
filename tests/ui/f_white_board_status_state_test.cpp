/*
 * Checks the board's state object, first on its own and then inside a shown window. The state-only
 * tests run initState and read what it leaves behind: the local user, tool defaults, screen ratio,
 * page, painter and gestures. The window tests queue redraw tasks through setupRectList, let the
 * event loop run until the state is idle, and compare the frames that were painted with the order
 * of queuing. Many expectations go through GlobalDataManager, which the state shares with the rest
 * of the program, so a test that needs a certain role or canvas mode sets it there before acting.
 */
#include "ui/f_white_board_status_state.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <climits>

#include "action/f_action_manager.h"
#include "gesture/f_gesture_pen_strokes.h"
#include "graphic/f_graphic_trace.h"
#include "message/queue/f_simple_message_queue.h"
#include "message/trn_drawer_message_type.h"
#include "model/f_user_info.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/f_white_board_painter.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"
#include "tests/ui/standalone_drawing.h"
#include "ui/f_whiteboard_status.h"

namespace {

// Builds the state without a window, so nothing lays out the canvas and no frame is painted.
// Behaviour that depends on either belongs in BoardViewFixture.
class BoardStateTest : public WbTest {};

// One argument list and the identity it must give. fromHost tells whether the arguments were used
// at all or the built-in test identity took their place.
struct LaunchCase {
  QStringList args;
  std::string owner, session, nick, number;
  FRoleType role;
  bool fromHost;
};

TEST_F(BoardStateTest, LaunchArgumentTable) {
  // The arguments count only from six items on: owner number, session, nick name, number and role,
  // then a sixth whose content does not show in the result. {"9","s","Nick","77","0"} has five, so
  // even its "0" for owner is dropped and the result is participant 10001. With "x" added, the
  // same list gives owner 9.
  const std::vector<LaunchCase> cases = {
      {{}, "10001", "123456", "M", "123456789", FRoleType::participant, false},
      // Five items: the test identity, even with an owner's role.
      {{"9", "s", "Nick", "77", "0"},
       "10001",
       "123456",
       "M",
       "123456789",
       FRoleType::participant,
       false},
      {{"9", "s", "Nick", "77", "0", "x"}, "9", "s", "Nick", "77", FRoleType::owner, true},
      {{"9", "s", "Nick", "77", "1", "x"}, "9", "s", "Nick", "77", FRoleType::participant, true},
      // A role that is neither "0" nor "1" makes a participant rather than failing.
      {{"9", "s", "Nick", "77", "owner", "x"},
       "9",
       "s",
       "Nick",
       "77",
       FRoleType::participant,
       true},
      {{"9", "s", "Nick", "77", "7", "x"}, "9", "s", "Nick", "77", FRoleType::participant, true},
      {{"9", "s", "Nick", "77", "", "x", "extra"},
       "9",
       "s",
       "Nick",
       "77",
       FRoleType::participant,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(",").toStdString());
    // Parsing needs no state object, so it is checked by itself first. A failure here is then told
    // apart from one in how initState copies the identity.
    const LaunchIdentity id = FWhiteBoardStatusState::parseLaunchArguments(c.args);
    EXPECT_EQ(id.ownerNumber, c.owner);
    EXPECT_EQ(id.sessionId, c.session);
    EXPECT_EQ(id.nickName, c.nick);
    EXPECT_EQ(id.number, c.number);
    EXPECT_EQ(id.role, c.role);
    EXPECT_EQ(id.fromHost, c.fromHost);

    // The first show writes the identity into the local user.
    FWhiteBoardStatusState state(c.args);
    state.initState();
    const auto user = state.mars().userManager().currentUserInfo;
    EXPECT_EQ(user->qxNumber, c.number);
    EXPECT_EQ(user->nickName, c.nick);
    EXPECT_EQ(user->sessionId, c.session);
    EXPECT_EQ(user->ownerQxNumber, c.owner);
    EXPECT_EQ(user->roleType, c.role);
    EXPECT_FALSE(user->isRemoteMode);
    // This compares pointers, not contents: the global data must hold the very same user object,
    // so that a change made through one is seen through the other.
    EXPECT_EQ(GlobalDataManager::instance().userInfo, user);
    EXPECT_EQ(state.dispatchers().size(), 1u);
    // The first show alone does not allow drawing, whatever the role. startStandaloneDrawing, used
    // further down, is one way to turn it on.
    EXPECT_FALSE(state.isDrawEnabled());
  }
}

// An available width and height, the ratio wanted, and the canvas size expected from them.
struct FitCase {
  double w, h, ratio, cw, ch;
};

TEST_F(BoardStateTest, CanvasFitTable) {
  const double r = 1.7777777777777777;
  // The canvas is the largest rectangle of the given ratio that fits. In 1600x1000 the width
  // limits it: 1600 / (16/9) = 900. In 2000x900 the height does: 900 * 16/9 = 1600. A zero or
  // negative side, or a zero ratio, gives 0x0 instead of a division by zero or a negative size.
  const std::vector<FitCase> cases = {
      {1600, 1000, r, 1600, 900},    {2000, 900, r, 1600, 900}, {1600, 900, r, 1600, 900},
      {1920, 1200, 1.6, 1920, 1200}, {800, 800, r, 800, 450},   {0, 900, r, 0, 0},
      {1600, -1, r, 0, 0},           {1600, 900, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const QSizeF s = FWhiteBoardStatusState::canvasFit(c.w, c.h, c.ratio);
    EXPECT_NEAR(s.width(), c.cw, 1e-9);
    EXPECT_NEAR(s.height(), c.ch, 1e-9);
  }
}

TEST_F(BoardStateTest, ToolDefaultsAfterFirstShow) {
  // The codes are static and outlive a single state, so they are reset first. The values checked
  // below then come from this show and not from an earlier test.
  WBBgType::reset();
  FWhiteBoardStatusState state({});
  state.initState();
  // The background codes count from 2; the bitmap code is set on its own.
  EXPECT_EQ(WBBgType::grid, 3);
  EXPECT_EQ(WBBgType::bitmap, 99);
  EXPECT_EQ(state.toolbar().tools().lineColor.rgba(), 0xFFF44336);
  EXPECT_EQ(state.toolbar().tools().lineStrokeWidth, 6);
  EXPECT_EQ(state.toolbar().tools().penColor.rgba(), 0xFF000000);
  EXPECT_EQ(state.toolbar().tools().penStrokeWidth, 3);
  EXPECT_EQ(state.toolbar().tools().markerColor.rgba(), 0xFF00BF50);
  EXPECT_EQ(state.toolbar().tools().markerStrokeWidth, 2);
  EXPECT_EQ(state.screenRadio(), 16.0 / 9.0);
  // No window has reported a size yet, so there is no canvas to speak of, although the ratio
  // already has its 16:9 default.
  EXPECT_TRUE(state.canvasSize().isNull());
  EXPECT_TRUE(state.isDarkMode());
  EXPECT_EQ(state.mars().statusText().value(), "正在处理中...");
}

TEST_F(BoardStateTest, ScreenRadioIgnoresSizesNoScreenHas) {
  FWhiteBoardStatusState state({});
  auto& g = GlobalDataManager::instance();
  // Both the sides and their ratio are limited. 63x63 and 40000x30000 have ordinary shapes, so it
  // is their size that rules them out, while 16000x1000 is 16 to 1, twice as wide as the 7680x960
  // accepted below.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 1080},
                                                             {1920, 0},
                                                             {-5, 10},
                                                             {10, -5},
                                                             {100000, 1},
                                                             {1, 100000},
                                                             {16000, 1000},
                                                             {40000, 30000},
                                                             {63, 63},
                                                             {INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_FALSE(state.setupScreenRadio(w, h));
    // A refused size must leave no trace: the ratio and the stored screen size both keep their
    // earlier values, which still agree, as 3840 / 2160 is 16:9.
    EXPECT_EQ(state.screenRadio(), 16.0 / 9.0);
    EXPECT_EQ(g.screenWidth, 3840);
    EXPECT_EQ(g.screenHeight, 2160);
  }
  EXPECT_TRUE(state.setupScreenRadio(1920, 1200));
  EXPECT_DOUBLE_EQ(state.screenRadio(), 1.6);
  // 7680 / 960 = 8, a ratio that is still accepted. The call after it restores 1920x1200, which
  // the width check then reads.
  EXPECT_TRUE(state.setupScreenRadio(7680, 960));  // the widest wall of screens still counts
  EXPECT_TRUE(state.setupScreenRadio(1920, 1200));
  EXPECT_EQ(g.screenWidth, 1920);
  // Outside a participant's infinite canvas the canvas keeps its size until the next resize.
  EXPECT_FALSE(state.shouldResize());
}

// A shown board view, with the kinds each frame was asked to draw.
class BoardViewFixture : public WbTest {
 protected:
  // Shows an 800x450 view and waits for its first frame, then forgets the frames so far, so that a
  // test sees only what it caused itself. At 16:9 this window is filled exactly by the canvas.
  void SetUp() override {
    WbTest::SetUp();
    view = std::make_unique<FWhiteboardStatus>(QStringList{});
    view->resize(800, 450);
    // The state is read while the frame is being painted, as its flags and current task may have
    // moved on afterwards. A current task is noted ahead of a full redraw or resize, so "redraw"
    // also means that no task was set for that frame.
    QObject::connect(view.get(), &FWhiteboardStatus::framePainting, [this] {
      const auto& s = view->state();
      if (s.redrawModel()) {
        frames.push_back(toString(s.redrawModel()->drawerType));
      } else {
        frames.push_back(s.shouldRedraw() ? "redraw" : (s.shouldResize() ? "resize" : "none"));
      }
    });
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frames.empty(); }));
    frames.clear();
  }
  // Runs the event loop until the redraw loop has finished, for at most 5 seconds. It returns
  // false on a timeout, so callers assert on the result.
  bool waitIdle() {
    return QTest::qWaitFor([this] { return !view->state().isProcessingRedraw(); }, 5000);
  }
  std::unique_ptr<FWhiteboardStatus> view;
  // One entry for each frame since SetUp cleared the list: the task's type as toString gives it,
  // such as "FDrawerType.start", or else "redraw", "resize" or "none".
  std::vector<std::string> frames;
};

TEST_F(BoardViewFixture, RedrawTasksAreShownOnePerFrameInQueuingOrder) {
  auto& s = view->state();
  s.setupRectList(FDrawerType::start, nullptr);
  s.setupRectList(FDrawerType::doing, nullptr);
  s.setupRectList(FDrawerType::end, nullptr);
  // The first call starts the loop at once, before the event loop gets a turn. Without this,
  // waitIdle could return before anything had been shown.
  EXPECT_TRUE(s.isProcessingRedraw());
  // Queued while the loop runs: shown after the tasks queued before it.
  QTimer::singleShot(5, &s, [&s] { s.setupRectList(FDrawerType::undo, nullptr); });
  ASSERT_TRUE(waitIdle());
  std::vector<std::string> shown;
  for (const auto& f : frames) {
    // Full redraws and resizes of the painter's own come in between; only tasks count here.
    if (f.rfind("FDrawerType.", 0) == 0) shown.push_back(f);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"FDrawerType.start", "FDrawerType.doing",
                                             "FDrawerType.end", "FDrawerType.undo"}));
  EXPECT_TRUE(s.redrawTasks().empty());
  EXPECT_FALSE(s.redrawModel().has_value());
}

TEST_F(BoardViewFixture, FramesSlowerThanThePaceStillShowEveryTaskInOrder) {
  auto& s = view->state();
  // Slots run in the order they were connected, so the fixture notes the frame before this one
  // sleeps. The sleep blocks the GUI thread for four paces, so the next task is already due when
  // the frame ends. It must still wait its turn and not replace the task being shown.
  QObject::connect(view.get(), &FWhiteboardStatus::framePainting, [] {
    QThread::msleep(FWhiteBoardStatusState::kRedrawPaceMs * 4);  // a very slow frame
  });
  s.setupRectList(FDrawerType::start, nullptr);
  s.setupRectList(FDrawerType::doing, nullptr);
  s.setupRectList(FDrawerType::end, nullptr);
  ASSERT_TRUE(waitIdle());
  std::vector<std::string> shown;
  for (const auto& f : frames) {
    if (f.rfind("FDrawerType.", 0) == 0) shown.push_back(f);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"FDrawerType.start", "FDrawerType.doing",
                                             "FDrawerType.end"}));
}

TEST_F(BoardViewFixture, WaitingStepsOfOneGraphicInProgressJoin) {
  auto& s = view->state();
  const FGraphicPtr a = std::make_shared<FGraphicTrace>();
  const FGraphicPtr b = std::make_shared<FGraphicTrace>();
  s.setupRectList(FDrawerType::doing, a);  // shown at once
  s.setupRectList(FDrawerType::doing, a);  // waits
  s.setupRectList(FDrawerType::doing, a);  // joins the waiting one
  s.setupRectList(FDrawerType::doing, b);
  s.setupRectList(FDrawerType::end, a);
  s.setupRectList(FDrawerType::end, a);  // only steps in progress join
  // Six calls leave four tasks: the first is taken off the queue at once and the third joins the
  // second. What waits is doing a, doing b, end a, end a. Steps of different graphics stay apart,
  // and so do the two ends, although they are of one graphic.
  ASSERT_EQ(s.redrawTasks().size(), 4u);
  EXPECT_EQ(s.redrawTasks()[0].graphic, a);
  EXPECT_EQ(s.redrawTasks()[1].graphic, b);
  EXPECT_EQ(s.redrawTasks()[2].drawerType, FDrawerType::end);
  EXPECT_EQ(s.redrawTasks()[3].drawerType, FDrawerType::end);
  ASSERT_TRUE(waitIdle());
}

TEST_F(BoardViewFixture, FramesThatNeverComeDoNotStopTheLoopNorOutliveTheView) {
  auto& s = view->state();
  view->setUpdatesEnabled(false);  // a stalled window: no frame is painted
  s.setupRectList(FDrawerType::start, nullptr);
  s.setupRectList(FDrawerType::doing, nullptr);
  // With no frame to report back, the loop has to move on by itself. If it waited for a paint,
  // this would time out.
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(s.redrawTasks().empty());
  // Gone while a task waits for its pace: nothing of it runs later.
  s.setupRectList(FDrawerType::end, nullptr);
  // s refers to the state reached through the view, so nothing below may use it.
  view.reset();
  // Four paces give a timer left behind ample time to fire, which would then touch a destroyed
  // state during this test.
  QTest::qWait(FWhiteBoardStatusState::kRedrawPaceMs * 4);
}

TEST_F(BoardViewFixture, AnInfiniteOwnersResizeSendsItsWindowAsTheCanvasSize) {
  auto& g = GlobalDataManager::instance();
  g.isInfinity = true;
  struct Case {
    FRoleType role;
    bool sends;
  };
  // Both roles have the infinite canvas on, so the role alone decides whether the size is sent.
  // The 800 and 450 in the message are the window size from SetUp.
  for (const Case c : {Case{FRoleType::owner, true}, Case{FRoleType::participant, false}}) {
    g.userInfo = std::make_shared<FUserInfo>("100", c.role, "Ann");
    LogCapture log;
    view->state().onWindowResized();
    EXPECT_EQ(log.contains(R"(发送canvas size 打印一下 -> {"ws_w":800,"ws_h":450,"type":1})"),
              c.sends);
  }
}

TEST_F(BoardViewFixture, FullRedrawRequestedBeforeTheFrameWins) {
  auto& s = view->state();
  s.setupRectList(FDrawerType::doing, nullptr);
  // Both requests are made before the event loop runs, so they compete for the same frame. The
  // full redraw takes it, and the frame carries no task.
  s.setupRedrawCallback();
  ASSERT_TRUE(waitIdle());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), "redraw");
}

TEST_F(BoardViewFixture, AFullRedrawOrResizeSurvivesTasksThatRunBeforeItsFrame) {
  auto& s = view->state();
  for (const bool resize : {false, true}) {
    SCOPED_TRACE(resize ? "resize" : "redraw");
    bool whole = false;
    // The flag collects over several frames, since the whole redraw need not come in the first
    // one. The slot holds a reference to this local, so it is disconnected before the loop body
    // ends.
    const auto seen = QObject::connect(view.get(), &FWhiteboardStatus::framePainting, [&] {
      whole = whole || s.shouldRedraw() || s.shouldResize();
    });
    view->setUpdatesEnabled(false);  // the frame comes only after the tasks queued behind it ran
    s.setupRectList(FDrawerType::doing, nullptr);
    resize ? s.resizeCallback() : s.setupRedrawCallback();
    s.setupRectList(FDrawerType::end, nullptr);
    ASSERT_TRUE(waitIdle());
    // Turning updates back on makes Qt schedule a repaint. By now both tasks have run, so the
    // request is seen only if neither of them cleared it.
    view->setUpdatesEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return whole; }, 2000));
    QObject::disconnect(seen);
  }
}

TEST_F(BoardViewFixture, FirstLayoutFitsTheCanvasAndCentresIt) {
  auto& s = view->state();
  EXPECT_EQ(s.canvasSize(), QSizeF(800, 450));
  view->resize(1000, 450);
  // The canvas keeps its size until a resize has ended.
  EXPECT_EQ(s.canvasSize(), QSizeF(800, 450));
  s.onWindowResized();
  EXPECT_EQ(s.canvasSize(), QSizeF(800, 450));
  // 450 * 16/9 = 800, so the canvas is 200 narrower than the window and gets a margin of 100 on
  // each side.
  EXPECT_EQ(view->canvasRect(), QRectF(100, 0, 800, 450));
  EXPECT_TRUE(s.shouldResize());
  GlobalDataManager::instance().isInfinity = true;
  s.onWindowResized();
  // An infinite canvas ignores the ratio and takes the whole window, here 1000x450 with no
  // margins.
  EXPECT_EQ(s.canvasSize(), QSizeF(1000, 450));
}

}  // namespace

namespace {

TEST_F(BoardStateTest, FirstShowLeavesOnePageOnePainterAndEnterDrawFirst) {
  FWhiteBoardStatusState state({});
  state.initState();
  ASSERT_NE(state.pages().manager(), nullptr);
  EXPECT_EQ(state.pages().manager()->pages.size(), 1u);
  EXPECT_EQ(state.pages().manager()->cp, 0);
  ASSERT_NE(state.pages().currentPage(), nullptr);
  EXPECT_EQ(state.activePage(), state.pages().currentPage());
  EXPECT_NE(std::dynamic_pointer_cast<DotDrawable>(state.pages().currentPage()->background),
            nullptr);
  ASSERT_NE(state.painter(), nullptr);
  EXPECT_TRUE(state.isWhiteboardReady());
  EXPECT_EQ(state.pages().currentPage()->getPainter(), state.painter());
  ASSERT_FALSE(state.painter()->queue()->pending().empty());
  // Other messages may follow enter_draw in the queue, but none may come before it.
  EXPECT_EQ(state.painter()->queue()->pending().front()->type, TRNDrawerMessageType::enter_draw);
  // A second first show changes nothing.
  const auto painter = state.painter();
  state.initState();
  EXPECT_EQ(state.painter(), painter);
  EXPECT_EQ(state.pages().manager()->pages.size(), 1u);
}

TEST_F(BoardStateTest, PressRightAfterStartUpCreatesNothing) {
  FWhiteBoardStatusState state({});
  state.initState();
  FPointerEvent down;
  down.position = QPointF(400, 300);
  state.onPointerDown(down);
  state.onPointerUp(FPointerEvent{FPointerEvent::Kind::up, 0, QPointF(400, 300)});
  EXPECT_FALSE(state.isPointerDown());
  // The press must not leave an action behind, or the page would have something to undo that
  // nobody drew.
  EXPECT_TRUE(state.pages().currentPage()->actionManager->getActions().empty());
  // No gestures until the join (or the board's own start without a host) builds them.
  EXPECT_TRUE(state.localDispatcher()->gestures().empty());
}

TEST_F(BoardStateTest, BuildingTheGestureSetKeepsToolIndices) {
  FWhiteBoardStatusState state({});
  state.initState();
  // This comes after initState because the gestures are given the current page and the local user,
  // which exist only from then on.
  state.buildLocalGestures();
  const auto& gestures = state.localDispatcher()->gestures();
  // Tools are chosen by their position in this list, so adding or moving an entry shifts the
  // indices that other code relies on.
  ASSERT_EQ(gestures.size(), 15u);
  EXPECT_NE(std::dynamic_pointer_cast<FGestureDrawTrace>(gestures[0]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<FGestureMultiTouch>(gestures[3]), nullptr);
  // Every gesture has the page and a copy of the local user.
  for (int i : {0, 3}) {
    EXPECT_EQ(gestures[i]->page, state.pages().currentPage());
    ASSERT_NE(gestures[i]->userInfo, nullptr);
    EXPECT_EQ(gestures[i]->userInfo->qxNumber, "123456789");
  }
  startStandaloneDrawing(state);
  EXPECT_TRUE(state.isDrawEnabled());
  // Index 3 is the FGestureMultiTouch slot checked above. What activeGesture returns for it must
  // also be an FGestureTrace, as the pen settings are read from there.
  EXPECT_EQ(state.localDispatcher()->currentEnableGestureIndex, 3);
  auto pen = std::dynamic_pointer_cast<FGestureTrace>(state.localDispatcher()->activeGesture());
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->size, 3);
  EXPECT_EQ(pen->alpha, 255);
  EXPECT_EQ(pen->color.rgba(), 0xFF000000);
  EXPECT_EQ(pen->penType, 2);
  // The marker is no gesture of its own: choosing it rewrites the settings of the active one. That
  // is why pen is not fetched again, and its alpha goes from 255 to 127 while size and colour
  // become the marker defaults.
  state.selectMarkerPenTool();
  EXPECT_EQ(pen->alpha, 127);
  EXPECT_EQ(pen->size, 2);
  EXPECT_EQ(pen->color.rgba(), 0xFF00BF50);
}

}  // namespace
