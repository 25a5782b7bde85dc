#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "app/my_app.h"
#include "gesture/f_gesture_text_input.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "graphic/pen/pen_type.h"
#include "mars/mars_receive_port.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_simple_draw_layer.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "plugins/host_messenger.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/held_recording_workers.h"
#include "tests/test_support.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

// What the window shows, pixel for pixel, against a full recording of the board's state: after
// the steps of the gestures a user makes, while the button is still held and after the release.

namespace {

class BoardScreenTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // A session of its own: the in-process long link keeps every session's history for the
    // whole test program.
    static std::atomic<int> sessions{0};
    const QString session = QStringLiteral("screen-%1").arg(++sessions);
    app = std::make_unique<MyApp>(QStringList{"10001", session, "Host", "10001", "0", "0"});
    app->resize(1600, 900);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    view = app->board();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isWhiteboardReady(); }, 10000));
    const auto offline = state().pages().manager();
    host.call("JoinWhiteBoard", R"({"number":"10001","role":0,"nickName":"Host","sessionId":")" +
                                    session.toStdString() +
                                    R"(","owerNumber":"10001","isInfinity":0,"marsHost":""})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().localDispatcher() != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().pages().manager() != offline; }, 10000));
    ASSERT_TRUE(board_screen::settle(*view));
  }

  void TearDown() override {
    app.reset();
    HostMessenger::resetForTests();
  }

  FWhiteBoardStatusState& state() { return view->state(); }
  FGraphicManager& store() { return *state().activePage()->graphicManager; }

  // A host command, once the board has taken it (its answer is back).
  void command(const std::string& type, const std::string& message = "") {
    auto answered = std::make_shared<bool>(false);
    host.channel.invokeMethod("call", Json{{"type", type}, {"message", message}},
                              [answered](const MethodResult&) { *answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000)) << type;
  }

  void tool(const std::string& type, const std::string& message = "") {
    command(type, message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isDrawEnabled(); }, 10000));
  }

  void press(QPointF at) { sendLeftMouse(view, QEvent::MouseButtonPress, at, t_ += 20); }
  void moveTo(QPointF at) { sendLeftMouse(view, QEvent::MouseMove, at, t_ += 20); }
  void release(QPointF at) { sendLeftMouse(view, QEvent::MouseButtonRelease, at, t_ += 20); }
  // Moves from `from` to `to` in even steps with the button held.
  void moveAlong(QPointF from, QPointF to, int steps = 20) {
    for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * (double(i) / steps));
  }
  void drag(QPointF from, QPointF to, int steps = 20) {
    press(from);
    moveAlong(from, to, steps);
    release(to);
  }

  void drawRect(QRectF r, const char* color) {
    tool("tool_shape",
         std::string(R"({"color":")") + color + R"(","shape":"rect","style":"fill","size":"l"})");
    drag(r.topLeft(), r.bottomRight());
  }

  void drawStroke(const std::vector<QPointF>& points) {
    tool("tool_pen", R"({"color":"#2196F3","size":"l","brush":"normal"})");
    press(points.front());
    for (size_t i = 1; i < points.size(); ++i) moveTo(points[i]);
    release(points.back());
  }

  void lassoAround(QRectF r) {
    tool("tool_select");
    const QRectF o = r.adjusted(-30, -30, 30, 30);
    press(o.topLeft());
    moveAlong(o.topLeft(), o.topRight(), 6);
    moveAlong(o.topRight(), o.bottomRight(), 6);
    moveAlong(o.bottomRight(), o.bottomLeft(), 6);
    moveAlong(o.bottomLeft(), o.topLeft() + QPointF(0, 2), 6);
    release(o.topLeft() + QPointF(0, 2));
  }

  // The selection's frame, none without one.
  std::shared_ptr<FGraphicSelected> frame() {
    for (const auto& g : store().mainList) {
      if (g->shown && g->getType() == FGraphicType::typeSelected)
        return std::dynamic_pointer_cast<FGraphicSelected>(g);
    }
    return nullptr;
  }
  // Point i of the frame's outline in view pixels (0 top-left, 2 top-right, 4 bottom-right).
  QPointF framePoint(int i) {
    const auto f = frame();
    const auto p = f ? f->getCornerPoint(i) : std::nullopt;
    const auto& g = GlobalDataManager::instance();
    return p ? *p + QPointF(g.offsetX, g.offsetY) : QPointF();
  }
  // The rotation knob, above the top edge's middle, in view pixels.
  QPointF knob() {
    const auto f = frame();
    const auto& g = GlobalDataManager::instance();
    if (!f) return {};
    return QPointF(f->currentPoints[8] + g.offsetX,
                   f->currentPoints[9] - FGraphicSelected::kHandleLift + g.offsetY);
  }

  int shownOfType(int type) {
    int n = 0;
    for (const auto& g : store().mainList) n += g->shown && g->getType() == type;
    return n;
  }

  InProcessHostWithChannel host;
  std::unique_ptr<MyApp> app;
  FWhiteboardStatus* view = nullptr;
  quint64 t_ = 100000;
};

struct SelectionCase {
  const char* name;
  bool stroke;  // a pen stroke with the rect, else the rect alone
};

class BoardScreenSelectionTest : public BoardScreenTest,
                                 public ::testing::WithParamInterface<SelectionCase> {};

// A selection moved, scaled by a corner and turned by its knob: on the screen it follows the
// pointer while the button is held, and stays where it went after the release while selected.
TEST_P(BoardScreenSelectionTest, TheSelectionFollowsThePointerOnTheScreen) {
  const QRectF rect(480, 270, 160, 135);
  drawRect(rect, "#F44336");
  QRectF around = rect;
  if (GetParam().stroke) {
    drawStroke({{470, 440}, {520, 470}, {580, 450}, {650, 480}});
    around = around.united(QRectF(470, 440, 180, 40));
  }
  EXPECT_SCREEN_SHOWS_STATE(*view, "drawn");
  lassoAround(around);
  ASSERT_TRUE(board_screen::settle(*view));
  ASSERT_TRUE(frame());
  EXPECT_SCREEN_SHOWS_STATE(*view, "selected");

  // Move: from the middle, 480 px to the right, held still a moment, released.
  QPointF at = framePoint(8);
  press(at);
  moveAlong(at, at + QPointF(240, 0), 10);
  EXPECT_SCREEN_SHOWS_STATE(*view, "moving, held");
  moveAlong(at + QPointF(240, 0), at + QPointF(480, 0), 10);
  EXPECT_SCREEN_SHOWS_STATE(*view, "moved, held");
  release(at + QPointF(480, 0));
  EXPECT_SCREEN_SHOWS_STATE(*view, "moved, released");
  EXPECT_GT(framePoint(0).x(), rect.left() + 400);

  // Scale: the bottom-right corner handle outwards.
  at = framePoint(4);
  press(at);
  moveAlong(at, at + QPointF(60, 40), 8);
  EXPECT_SCREEN_SHOWS_STATE(*view, "scaling, held");
  release(at + QPointF(60, 40));
  EXPECT_SCREEN_SHOWS_STATE(*view, "scaled, released");

  // Rotate: the knob a quarter turn round the frame's centre, along the arc.
  const QPointF centre = framePoint(8);
  at = knob();
  const QPointF arm = at - centre;
  press(at);
  for (int i = 1; i <= 12; ++i) {
    const double a = M_PI / 2 * i / 12;
    moveTo(centre + QPointF(arm.x() * std::cos(a) - arm.y() * std::sin(a),
                            arm.x() * std::sin(a) + arm.y() * std::cos(a)));
    if (i == 6) EXPECT_SCREEN_SHOWS_STATE(*view, "rotating, held");
  }
  const QPointF last = centre + QPointF(-arm.y(), arm.x());
  EXPECT_SCREEN_SHOWS_STATE(*view, "rotated, held");
  release(last);
  EXPECT_SCREEN_SHOWS_STATE(*view, "rotated, released");

  // A click on the empty page drops the selection.
  clickLeftMouse(view, QPointF(150, 800));
  ASSERT_TRUE(board_screen::settle(*view));
  EXPECT_FALSE(frame());
  EXPECT_SCREEN_SHOWS_STATE(*view, "unselected");
}

INSTANTIATE_TEST_SUITE_P(Graphics, BoardScreenSelectionTest,
                         ::testing::Values(SelectionCase{"Rect", false},
                                           SelectionCase{"RectAndStroke", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page crowded with strokes: a lasso, a drag pressed and released while the raise records its
// areas on the workers, then leaving the selection by a tool change while its areas are recorded.
// Once they are in, the window shows the page as a full recording does.
TEST_F(BoardScreenTest, ADragBeforeTheRaiseIsInAndLeavingShowThePageAsItIs) {
  // Generous: a sanitized build on a busy machine takes many seconds over each whole recording.
  constexpr int kCrowdedMs = 60000;
  HangWatchdog watchdog(std::chrono::seconds(240));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto& global = GlobalDataManager::instance();
  const double w = global.getDrawerWidth(), h = global.getDrawerHeight();
  for (int n = 0; n < 1500; ++n) {
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
    trace->setPen(PenType::NORMALPEN);
    trace->setPenSize(5);
    trace->setPenColor(QColor::fromHsv(int(unit(random) * 359), 200, 210));
    trace->setCanvasSize(int(w), int(h));
    std::vector<PenPoint> samples;
    QPointF p(unit(random) * w, unit(random) * h);
    for (int k = 0; k < 30; ++k) {
      p += QPointF((unit(random) - 0.5) * 20, (unit(random) - 0.5) * 20);
      samples.emplace_back(1000 + 16 * k, QPointF(p.x() / w, p.y() / h), 0.5);
    }
    trace->setPointList(samples);
    trace->setTransformedPointList();
    trace->layerKind = FGraphic::kLayerCommitted;
    store().addGraphic(trace);
  }
  state().painter()->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::redraw));
  ASSERT_TRUE(board_screen::settle(*view, kCrowdedMs));
  EXPECT_SCREEN_SHOWS_STATE(*view, "crowded");
  const auto recordingAreas = [&] { return state().painter()->cacheRenderer().isRecordingAreas(); };
  {
    HeldRecordingWorkers held;
    lassoAround(QRectF(700, 380, 200, 140));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame() && recordingAreas(); }, 10000));
    const QPointF at = framePoint(8);
    press(at);
    moveAlong(at, at + QPointF(40, 20), 8);
    release(at + QPointF(40, 20));
  }
  ASSERT_TRUE(board_screen::settle(*view, kCrowdedMs));
  ASSERT_TRUE(frame());
  EXPECT_SCREEN_SHOWS_STATE(*view, "dragged before the raise was in");
  {
    HeldRecordingWorkers held;
    tool("tool_pen", R"({"color":"#2196F3","size":"l","brush":"normal"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame() && recordingAreas(); }, 10000));
  }
  ASSERT_TRUE(board_screen::settle(*view, kCrowdedMs));
  EXPECT_SCREEN_SHOWS_STATE(*view, "left");
}

// A shape held still under the button while the previous shape's name label expires stays on
// the screen.
TEST_F(BoardScreenTest, AShapeHeldStillStaysWhileALabelExpires) {
  qint64 now = 1'000'000;
  NameLabelChecker::setClock([&] { return now; });
  drawRect({200, 200, 200, 150}, "#2196F3");
  ASSERT_TRUE(board_screen::settle(*view));
  ASSERT_EQ(store().nameLabelList.size(), 1u);
  EXPECT_SCREEN_SHOWS_STATE(*view, "first shape with its label");

  tool("tool_shape", R"({"color":"#00BF50","shape":"rect","style":"fill","size":"l"})");
  press({700, 300});
  moveAlong({700, 300}, {900, 500}, 10);
  EXPECT_SCREEN_SHOWS_STATE(*view, "second shape held");
  ASSERT_EQ(store().drawingList.size(), 1u);

  // The first label's three seconds are up while the button is still down.
  now += NameLabelChecker::kLifetimeMs + 100;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& l : store().nameLabelList)
          if (l->shown) return false;
        return true;
      },
      10000));
  EXPECT_SCREEN_SHOWS_STATE(*view, "second shape held, label gone");
  release({900, 500});
  EXPECT_SCREEN_SHOWS_STATE(*view, "second shape released");
}

// Undo and redo of shapes and strokes, each shown as the page then holds it.
TEST_F(BoardScreenTest, UndoAndRedoShowThePageAsItIs) {
  drawRect({300, 200, 250, 180}, "#F44336");
  drawStroke({{250, 500}, {400, 560}, {600, 520}, {800, 600}});
  drawRect({700, 250, 200, 200}, "#FFEB3B");
  EXPECT_SCREEN_SHOWS_STATE(*view, "drawn");
  for (int i = 0; i < 3; ++i) {
    command("tool_undo");
    EXPECT_SCREEN_SHOWS_STATE(*view, "undo " + std::to_string(i + 1));
  }
  for (int i = 0; i < 3; ++i) {
    command("tool_redo");
    EXPECT_SCREEN_SHOWS_STATE(*view, "redo " + std::to_string(i + 1));
  }
}

// An eraser sweep across strokes and a shape: the outline follows it while it sweeps, what it
// took is gone, and after the release the page shows the pieces left.
TEST_F(BoardScreenTest, AnEraserSweepShowsWhatItLeaves) {
  drawStroke({{300, 300}, {500, 320}, {700, 300}, {900, 330}});
  drawStroke({{300, 500}, {500, 520}, {700, 500}, {900, 530}});
  drawRect({1000, 250, 200, 300}, "#F44336");
  EXPECT_SCREEN_SHOWS_STATE(*view, "drawn");
  tool("tool_eraser");
  press({600, 200});
  moveAlong({600, 200}, {620, 420}, 10);
  EXPECT_SCREEN_SHOWS_STATE(*view, "sweeping, held");
  moveAlong({620, 420}, {1100, 600}, 12);
  EXPECT_SCREEN_SHOWS_STATE(*view, "swept further, held");
  release({1100, 600});
  EXPECT_SCREEN_SHOWS_STATE(*view, "swept, released");
  command("tool_undo");
  EXPECT_SCREEN_SHOWS_STATE(*view, "sweep undone");
}

// A joiner's history long enough that the workers record its page's strokes in parts while the
// rest is replayed: the old page shows until the new one is in, and then the window shows
// exactly a full recording of the joined page.
TEST_F(BoardScreenTest, AJoinRecordedWhileItsHistoryIsReplayedShowsTheJoinedPage) {
  drawStroke({{300, 300}, {500, 320}, {700, 300}, {900, 330}});  // the page before the join
  EXPECT_SCREEN_SHOWS_STATE(*view, "before the join");
  const std::string pageId = "p_joined";
  auto page = std::make_shared<FPage>();
  page->id = pageId;
  const auto peer = std::make_shared<FUserInfo>("20002", FRoleType::participant, "Peer");
  std::vector<std::string> texts;
  constexpr int kStrokes = 900;
  for (int i = 0; i < kStrokes; ++i) {
    auto trace = std::make_shared<FGraphicTrace>();
    trace->gid = "g_joined_" + std::to_string(i);
    trace->setPenColor(QColor(37 * i % 256, 90 + i % 7 * 20, 250 - 13 * i % 200));
    trace->setPenSize(6 + i % 4 * 5);
    // Waves that cross each other: which lies on top shows.
    std::vector<PenPoint> points;
    for (int k = 0; k < 200; ++k) {
      const double t = k / 199.0;
      points.push_back(PenPoint(
          k, QPointF(0.05 + 0.9 * t, 0.5 + 0.4 * std::sin(t * 7 + i * 0.41) * std::cos(i * 0.13))));
    }
    trace->setPointList(points);
    trace->setCanvasSize(1600, 900);
    auto action = std::make_shared<FActionDrawTrace>(page);
    action->id = "a_joined_" + std::to_string(i);
    action->state = FAction::kStateEnded;
    action->userInfo = peer;
    action->traceGraphic = trace;
    Json m = Json::parse(
        Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveAction4Remote(*action, 1000)));
    m["a_cp_id"] = pageId;
    texts.push_back(m.dump());
  }
  std::vector<const char*> pointers;
  for (const auto& t : texts) pointers.push_back(t.c_str());
  const std::string status = R"({"ts":5,"cp":0,"pd":[{"id":")" + pageId + R"("}]})";
  // The record as the library lays it out: little-endian addresses and counts.
  std::vector<uint8_t> bytes(32, 0);
  const auto put = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, reinterpret_cast<uintptr_t>(pointers.data()));
  put(8, uint64_t(pointers.size()));
  put(16, reinterpret_cast<uintptr_t>(status.c_str()));
  put(24, 0);
  MarsPortMessage history;
  history.kind = MarsPortMessage::Kind::bytes;
  history.record = MessageContentPair::read(bytes.data(), bytes.size());
  const auto before = state().pages().manager();
  const size_t shownBefore = store().mainList.size();
  FCacheRenderer& renderer = state().painter()->cacheRenderer();
  state().mars().onPortMessage(std::move(history));
  ASSERT_NE(state().mars().inbox().historyReplay(), nullptr) << "replayed in one call";
  // The old page shows while the history is replayed.
  EXPECT_EQ(state().pages().manager(), before);
  EXPECT_EQ(store().mainList.size(), shownBefore);
  // Generous: a sanitized build on a busy machine takes minutes over this page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !state().mars().inbox().historyReplay(); }, 180000));
  ASSERT_TRUE(board_screen::settle(*view, 180000));
  ASSERT_EQ(state().activePage()->id, pageId);
  ASSERT_EQ(store().mainList.size(), size_t(kStrokes));
  // The parts recorded during the replay were taken up, not recorded again.
  EXPECT_EQ(renderer.prerecordsTakenUp(), 1u);
  EXPECT_SCREEN_SHOWS_STATE(*view, "joined");
  FSimpleDrawLayer expected(state().painter()->cacheLayer()->width(),
                            state().painter()->cacheLayer()->height(),
                            state().painter()->cacheLayer()->devicePixelRatio());
  // The whole page recorded at once, in bands on the workers as the board records it.
  FCacheRenderer whole;
  whole.setThreadPool(FCacheRenderer::recordingPool());
  whole.drawAll(expected, state().painter()->backgroundLayer(), &store());
  const QImage& cache = *state().painter()->cacheLayer()->picture();
  const QImage& want = *expected.picture();
  ASSERT_EQ(cache.size(), want.size());
  int differing = 0;
  QRect where;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (cache.pixel(x, y) != want.pixel(x, y)) {
        ++differing;
        where |= QRect(x, y, 1, 1);
      }
  EXPECT_EQ(differing, 0) << "the cache is not a whole recording of the joined page, within "
                          << where.x() << ", " << where.y() << ", " << where.width() << " x "
                          << where.height();
}

// Texts of each size, typed where the pointer clicks a fraction of a pixel off whole pixels, then
// moved by whole pixels: the window shows them where the page's export draws them, to the pixel.
TEST_F(BoardScreenTest, TextsShowWhereTheExportDrawsThem) {
  const char* const sizes[] = {"s", "sm", "m", "l"};
  for (int i = 0; i < 8; ++i) {
    tool("tool_text", std::string(R"({"color":"#00BF50","size":")") + sizes[i % 4] + R"("})");
    // Fractions of a pixel apart, as peers' rounded positions lie.
    const QPointF at(300.3 + 37.1 * i, 180.2 + 53.13 * i);
    press(at);
    release(at);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return dynamic_cast<FTextInputField*>(QApplication::focusWidget()) != nullptr; },
        10000));
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("note 627"));
    QApplication::sendEvent(QApplication::focusWidget(), &typed);
    command("tool_mouse");
    ASSERT_TRUE(board_screen::settle(*view));
  }
  ASSERT_EQ(shownOfType(FGraphicType::typeText), 8);
  const auto compare = [&](const char* when) {
    // The author's name labels go after a while; the export has none.
    const auto labelShown = [&] {
      return std::any_of(store().nameLabelList.begin(), store().nameLabelList.end(),
                         [](const FGraphicPtr& label) { return label->shown; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !labelShown(); }, 20000));
    ASSERT_TRUE(board_screen::settle(*view));
    const QRect canvas = view->canvasRect().toAlignedRect();
    const auto page = state().activePage();
    const QImage exported =
        FPage::drawSnapShot(*page->copyForSnapShot(canvas.width(), canvas.height()))
            .convertToFormat(QImage::Format_ARGB32);
    const QImage shown = board_screen::shownPixels(*view).copy(canvas);
    ASSERT_EQ(shown.size(), exported.size()) << when;
    int differing = 0;
    QRect where;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) == exported.pixel(x, y)) continue;
        ++differing;
        where |= QRect(x, y, 1, 1);
      }
    }
    EXPECT_EQ(differing, 0) << when << ", within " << where.x() << "," << where.y() << " "
                            << where.width() << "x" << where.height();
  };
  compare("typed");
  lassoAround(QRectF(280, 160, 460, 450));
  ASSERT_TRUE(board_screen::settle(*view));
  ASSERT_TRUE(frame());
  const QPointF from = (framePoint(0) + framePoint(4)) / 2;
  drag(from, from + QPointF(-136, 58));
  command("tool_mouse");
  compare("moved");
}

}  // namespace
