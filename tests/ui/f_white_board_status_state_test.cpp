#include "ui/f_white_board_status_state.h"

#include <gtest/gtest.h>

#include <QTest>

#include "model/global_data_manager.h"
#include "tests/test_support.h"
#include "ui/f_whiteboard_status.h"

namespace {

class BoardStateTest : public WbTest {};

struct LaunchCase {
  QStringList args;
  std::string owner, session, nick, number;
  FRoleType role;
  bool fromHost;
};

TEST_F(BoardStateTest, LaunchArgumentTable) {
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
    const auto user = state.userManager.currentUserInfo;
    EXPECT_EQ(user->qxNumber, c.number);
    EXPECT_EQ(user->nickName, c.nick);
    EXPECT_EQ(user->sessionId, c.session);
    EXPECT_EQ(user->ownerQxNumber, c.owner);
    EXPECT_EQ(user->roleType, c.role);
    EXPECT_FALSE(user->isRemoteMode);
    EXPECT_EQ(GlobalDataManager::instance().userInfo, user);
    EXPECT_EQ(state.dispatchers.size(), 1u);
    EXPECT_FALSE(state.isDrawEnabled);
  }
}

struct FitCase {
  double w, h, ratio, cw, ch;
};

TEST_F(BoardStateTest, CanvasFitTable) {
  const double r = 1.7777777777777777;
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
  FWhiteBoardStatusState state({});
  state.initState();
  EXPECT_EQ(state.lineColor.rgba(), 0xFFF44336);
  EXPECT_EQ(state.lineStrokeWidth, 6);
  EXPECT_EQ(state.penColor.rgba(), 0xFF000000);
  EXPECT_EQ(state.penStrokeWidth, 3);
  EXPECT_EQ(state.markerColor.rgba(), 0xFF00BF50);
  EXPECT_EQ(state.markerStrokeWidth, 2);
  EXPECT_EQ(state.screenRadio, 16.0 / 9.0);
  EXPECT_TRUE(state.canvasSize.isNull());
  EXPECT_TRUE(state.isDarkMode);
}

TEST_F(BoardStateTest, ScreenRadioIgnoresSizesWithoutArea) {
  FWhiteBoardStatusState state({});
  auto& g = GlobalDataManager::instance();
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{0, 1080}, {1920, 0}, {-5, 10}, {10, -5}}) {
    state.setupScreenRadio(w, h);
    EXPECT_EQ(state.screenRadio, 16.0 / 9.0);
    EXPECT_EQ(g.screenWidth, 3840);
    EXPECT_EQ(g.screenHeight, 2160);
  }
  state.setupScreenRadio(1920, 1200);
  EXPECT_DOUBLE_EQ(state.screenRadio, 1.6);
  EXPECT_EQ(g.screenWidth, 1920);
  // Outside a participant's infinite canvas the canvas keeps its size until the next resize.
  EXPECT_FALSE(state.shouldResize);
}

// A shown board view, with the kinds each frame was asked to draw.
class BoardViewFixture : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    view = std::make_unique<FWhiteboardStatus>(QStringList{});
    view->resize(800, 450);
    QObject::connect(view.get(), &FWhiteboardStatus::framePainting, [this] {
      const auto& s = view->state();
      if (s.redrawModel) {
        frames.push_back(toString(s.redrawModel->drawerType));
      } else {
        frames.push_back(s.shouldRedraw ? "redraw" : (s.shouldResize ? "resize" : "none"));
      }
    });
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frames.empty(); }));
    frames.clear();
  }
  bool waitIdle() {
    return QTest::qWaitFor([this] { return !view->state().isProcessingRedraw; }, 5000);
  }
  std::unique_ptr<FWhiteboardStatus> view;
  std::vector<std::string> frames;
};

TEST_F(BoardViewFixture, RedrawTasksAreShownOnePerFrameInQueuingOrder) {
  auto& s = view->state();
  s.setupRectList(FDrawerType::start, nullptr);
  s.setupRectList(FDrawerType::doing, nullptr);
  s.setupRectList(FDrawerType::end, nullptr);
  EXPECT_TRUE(s.isProcessingRedraw);
  // Queued while the loop runs: shown after the tasks queued before it.
  QTimer::singleShot(5, &s, [&s] { s.setupRectList(FDrawerType::undo, nullptr); });
  ASSERT_TRUE(waitIdle());
  std::vector<std::string> shown;
  for (const auto& f : frames) {
    if (f != "none") shown.push_back(f);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"FDrawerType.start", "FDrawerType.doing",
                                             "FDrawerType.end", "FDrawerType.undo"}));
  EXPECT_TRUE(s.redrawTasks.empty());
  EXPECT_FALSE(s.redrawModel.has_value());
}

TEST_F(BoardViewFixture, FullRedrawRequestedBeforeTheFrameWins) {
  auto& s = view->state();
  s.setupRectList(FDrawerType::doing, nullptr);
  s.setupRedrawCallback();
  ASSERT_TRUE(waitIdle());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), "redraw");
}

TEST_F(BoardViewFixture, FirstLayoutFitsTheCanvasAndCentresIt) {
  auto& s = view->state();
  EXPECT_EQ(s.canvasSize, QSizeF(800, 450));
  view->resize(1000, 450);
  // The canvas keeps its size until a resize has ended.
  EXPECT_EQ(s.canvasSize, QSizeF(800, 450));
  s.onWindowResized();
  EXPECT_EQ(s.canvasSize, QSizeF(800, 450));
  EXPECT_EQ(view->canvasRect(), QRectF(100, 0, 800, 450));
  EXPECT_TRUE(s.shouldResize);
  GlobalDataManager::instance().isInfinity = true;
  s.onWindowResized();
  EXPECT_EQ(s.canvasSize, QSizeF(1000, 450));
}

}  // namespace
