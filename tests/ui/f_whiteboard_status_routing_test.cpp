/*
 * Sends pointer events into a shown board and checks what reaches the active gesture of the local
 * user. Most tests call the state's pointer handlers directly to probe the edges of the drawing
 * area; the last two send real mouse, tablet and touch events through the view. A press dragged
 * over an edge ends in two steps: the clamped move arrives at once, the up only after the event
 * loop has run. The fixture therefore waits for the board to be ready, then swaps in its own
 * dispatcher and fixes the geometry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include "gesture/f_gesture_dispatcher.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

struct Seen {
  FPointerEvent::Kind kind;
  QPointF position;
  int pointer;
  FPointerDevice device;
  double pressure;
};

class Recorder : public FGesture {
 public:
  bool onTouchEvent(const FPointerEvent& e, QObject*) override {
    // Copies the fields out, because the event is only borrowed for the call.
    seen.push_back({e.kind, e.position, e.pointer, e.device, e.pressure});
    return true;
  }
  int count(FPointerEvent::Kind k) const {
    return static_cast<int>(
        std::count_if(seen.begin(), seen.end(), [k](const Seen& s) { return s.kind == k; }));
  }
  std::vector<Seen> seen;
};

// A shown board whose local user has one recording gesture, active; the drawing area is
// 100..900 x 50..500.
class PointerRoutingTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    view = std::make_unique<FWhiteboardStatus>(QStringList{});
    view->resize(1000, 550);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->state().isWhiteboardReady(); }));
    auto& s = view->state();
    auto dispatcher = std::make_shared<FGestureDispatcher>();
    dispatcher->addGesture(recorder);
    dispatcher->setActiveGesture(0);
    // Replaces the local user's dispatcher, so what the state routes ends up in recorder, the one
    // gesture added and hence index 0.
    s.mars().userManager().currentUserInfo->gestureDispatcher = dispatcher;
    s.setDrawEnabled(true);
    // The painter sets these on its first frame; pin them for exact edges.
    ASSERT_TRUE(QTest::qWaitFor([] { return GlobalDataManager::instance().offsetX > 0; }));
    auto& g = GlobalDataManager::instance();
    g.offsetX = 100;
    g.offsetY = 50;
    g.setDrawerWidth(800);
    g.setDrawerHeight(450);
  }
  // Events share one pointer id unless a test passes another, so a down, its moves and its up
  // belong to the same press. Device and pressure keep their defaults.
  static FPointerEvent ev(FPointerEvent::Kind k, double x, double y, int pointer = 1) {
    FPointerEvent e;
    e.kind = k;
    e.position = QPointF(x, y);
    e.pointer = pointer;
    e.timeStamp = 5000;
    return e;
  }
  std::unique_ptr<FWhiteboardStatus> view;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  using K = FPointerEvent::Kind;
};

TEST_F(PointerRoutingTest, PressDraggedOutAcrossTheRightEdgeEndsAtTheEdge) {
  auto& s = view->state();
  s.onPointerDown(ev(K::down, 300, 200));
  EXPECT_TRUE(s.isPointerDown());
  s.onPointerMove(ev(K::move, 500, 210));
  s.onPointerMove(ev(K::move, 901, 260));  // left + width + 1
  // The press is over for the state as soon as the move crosses the edge, although the gesture has
  // not yet been given an up.
  EXPECT_FALSE(s.isPointerDown());
  ASSERT_EQ(recorder->seen.size(), 3u);
  EXPECT_EQ(recorder->seen[2].kind, K::move);
  EXPECT_EQ(recorder->seen[2].position, QPointF(900, 260));
  s.onPointerMove(ev(K::move, 950, 270));  // ignored: the press has ended
  // No event loop has run since the crossing, so the up is still outstanding; the wait below lets
  // it arrive.
  EXPECT_EQ(recorder->count(K::up), 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->count(K::up) == 1; }));
  EXPECT_EQ(recorder->seen.back().position, QPointF(900, 260));
  // The pointer's own up comes later: dropped, so the stroke is not ended twice.
  s.onPointerUp(ev(K::up, 950, 270));
  EXPECT_EQ(recorder->count(K::up), 1);
  // One down, two moves and one up: neither the move to 950 nor the late up was recorded.
  EXPECT_EQ(recorder->seen.size(), 4u);
}

TEST_F(PointerRoutingTest, RealUpDuringTheEdgeWaitIsNotASecondUp) {
  auto& s = view->state();
  s.onPointerDown(ev(K::down, 300, 200));
  // The top is 50, so 50.5 lies within the one-pixel margin ending at 51 and the move is clamped
  // to y = 50.
  s.onPointerMove(ev(K::move, 300, 50.5));  // top + 1 reached
  s.onPointerUp(ev(K::up, 300, 20));
  // The real up neither reaches the gesture nor hurries the delayed one, which later carries the
  // edge position and not y = 20.
  EXPECT_EQ(recorder->count(K::up), 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->count(K::up) == 1; }));
  EXPECT_EQ(recorder->seen.back().position, QPointF(300, 50));
  // Runs the event loop a little longer, so that a second delayed up would show in the count.
  QTest::qWait(40);
  EXPECT_EQ(recorder->count(K::up), 1);
  // The next press is routed as usual.
  s.onPointerDown(ev(K::down, 300, 200));
  s.onPointerUp(ev(K::up, 300, 200));
  EXPECT_EQ(recorder->count(K::up), 2);
}

TEST_F(PointerRoutingTest, EdgeIsOnePixelInside) {
  struct Case {
    double x;
    bool left;
  };
  // On the left, 101 is left + 1 and already leaves, while 101.5 stays. On the right, 899.5 stays
  // and 901 leaves. A leaving move is recorded at 100 or 900, a staying one at its own x.
  for (const Case c : {Case{101, true}, Case{101.5, false}, Case{899.5, false}, Case{901, true}}) {
    SCOPED_TRACE(c.x);
    recorder->seen.clear();
    auto& s = view->state();
    s.onPointerDown(ev(K::down, 300, 200));
    s.onPointerMove(ev(K::move, c.x, 200));
    EXPECT_EQ(s.isPointerDown(), !c.left);
    ASSERT_EQ(recorder->seen.size(), 2u);
    if (c.left) {
      EXPECT_EQ(recorder->seen[1].position.x(), c.x < 500 ? 100 : 900);
      // The delayed up must arrive within its own case, or it would land in the next one's freshly
      // cleared record.
      ASSERT_TRUE(QTest::qWaitFor([this] { return recorder->count(K::up) == 1; }));
    } else {
      EXPECT_EQ(recorder->seen[1].position.x(), c.x);
      s.onPointerUp(ev(K::up, c.x, 200));
    }
  }
}

TEST_F(PointerRoutingTest, InfiniteCanvasPassesEveryMove) {
  GlobalDataManager::instance().isInfinity = true;
  auto& s = view->state();
  s.onPointerDown(ev(K::down, 300, 200));
  // Both moves lie outside 100..900 x 50..500, yet they arrive unclamped and the press lasts until
  // its own up.
  s.onPointerMove(ev(K::move, 990, 540));
  s.onPointerMove(ev(K::move, 5, 5));
  s.onPointerUp(ev(K::up, 5, 5));
  ASSERT_EQ(recorder->seen.size(), 4u);
  EXPECT_EQ(recorder->seen[1].position, QPointF(990, 540));
  EXPECT_EQ(recorder->seen[2].position, QPointF(5, 5));
}

TEST_F(PointerRoutingTest, NothingReachesTheGesturesWhileDrawingIsOff) {
  auto& s = view->state();
  // Undoes what SetUp switched on; the press is then not even registered as down.
  s.setDrawEnabled(false);
  s.onPointerDown(ev(K::down, 300, 200));
  s.onPointerMove(ev(K::move, 310, 200));
  s.onPointerUp(ev(K::up, 310, 200));
  EXPECT_FALSE(s.isPointerDown());
  EXPECT_TRUE(recorder->seen.empty());
}

TEST_F(PointerRoutingTest, ViewRoutesMousePressesInsideTheCanvasInItsOwnFrame) {
  // The 16:9 canvas box is centred in the 1000 x 550 view, with the backdrop left and right.
  const QRectF box = view->canvasRect();
  // 550 * 16 / 9 is about 977.8, which leaves a margin of about 11.1 on each side. The press at x
  // = 5 is therefore on the backdrop and the one at x = 400 on the canvas.
  EXPECT_NEAR(box.left(), (1000 - 550 * 16.0 / 9) / 2, 1e-9);
  EXPECT_EQ(box.top(), 0);
  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(5, 20));  // on the backdrop
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(5, 20));
  EXPECT_TRUE(recorder->seen.empty());
  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
  ASSERT_EQ(recorder->seen.size(), 2u);
  // Positions stay in view coordinates: 400 is not reduced by the left margin of the box.
  EXPECT_EQ(recorder->seen[0].position, QPointF(400, 300));
  EXPECT_EQ(recorder->seen[0].pointer, FWhiteboardStatus::kMousePointer);
  EXPECT_EQ(recorder->seen[1].kind, K::up);
}

TEST_F(PointerRoutingTest, StylusAndTouchReachTheGesturesWithTheirDevice) {
  static const QPointingDevice stylusDevice(
      "test stylus", 77, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  const QPointingDevice* stylus = &stylusDevice;
  // sendEvent delivers synchronously, so the record is complete when this returns. A move names no
  // button as its cause; the held ones are passed in buttons.
  auto tablet = [&](QEvent::Type type, QPointF pos, double pressure, Qt::MouseButtons buttons) {
    QTabletEvent e(type, stylus, pos, view->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, {},
                   type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, buttons);
    QApplication::sendEvent(view.get(), &e);
  };
  tablet(QEvent::TabletPress, QPointF(400, 300), 0.5, Qt::LeftButton);
  tablet(QEvent::TabletMove, QPointF(420, 300), 0.6, Qt::LeftButton);
  tablet(QEvent::TabletRelease, QPointF(420, 300), 0.0, Qt::NoButton);
  ASSERT_EQ(recorder->seen.size(), 3u);
  EXPECT_EQ(recorder->seen[0].device, FPointerDevice::stylus);
  EXPECT_DOUBLE_EQ(recorder->seen[0].pressure, 0.5);
  EXPECT_EQ(recorder->seen[1].position, QPointF(420, 300));
  EXPECT_EQ(recorder->seen[2].kind, K::up);

  // The counts below are absolute, and the stylus part has already recorded an up.
  recorder->seen.clear();
  static QPointingDevice* touch = QTest::createTouchDevice();  // registered with, owned by Qt
  // The temporary sequence sends its points when it is destroyed at the end of the statement, so
  // each line is one touch event carrying both fingers.
  QTest::touchEvent(view.get(), touch).press(0, QPoint(300, 200)).press(1, QPoint(600, 300));
  QTest::touchEvent(view.get(), touch).move(0, QPoint(310, 210)).stationary(1);
  QTest::touchEvent(view.get(), touch).release(0, QPoint(310, 210)).release(1, QPoint(600, 300));
  // Two downs, one move and two ups; the stationary finger adds nothing.
  ASSERT_EQ(recorder->seen.size(), 5u);
  EXPECT_EQ(recorder->seen[0].device, FPointerDevice::touch);
  EXPECT_NE(recorder->seen[0].pointer, recorder->seen[1].pointer);
  EXPECT_EQ(recorder->seen[2].kind, K::move);
  EXPECT_EQ(recorder->seen[2].position, QPointF(310, 210));
  EXPECT_EQ(recorder->count(K::up), 2);
}

}  // namespace
