/*
 * Sends pointer events to the multi-touch pen and inspects the strokes it makes. Every pointer
 * that is down has its own entry in openStrokes, a pair of pointer and action kept in down order;
 * a release, a repeated press, stop() or a tool change ends the stroke, which stays in the page's
 * history. The later tests draw whole paths with several kinds of pen and pass the finished
 * strokes through the remote saver and loader. They require the author's samples to equal those a
 * peer reads, and long strokes to be split into pieces that peers accept.
 */
#include "gesture/f_gesture_pen_strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "gesture/f_gesture_dispatcher.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/pen/pen_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "parser/graphic/f_graphic_trace_codec.h"
#include "tests/test_support.h"

namespace {

class PenStrokesTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    FActionType::initialize();
    page = std::make_shared<FPage>();
    dispatcher.userInfo = std::make_shared<FUserInfo>("7", FRoleType::owner, "Ann");
    // The order of adding gives the indices: the trace tool is 0 and the pen under test is 1, as
    // setActiveGesture() expects below.
    dispatcher.addGesture(std::make_shared<FGestureDrawTrace>());
    dispatcher.addGesture(gesture);
    // The pen gets its page and user through the dispatcher, which matters even to the tests that
    // call the pen directly.
    dispatcher.attachPage(page);
    GlobalDataManager::instance().userInfo = dispatcher.userInfo;
  }
  // Times are in microseconds. By default the event is a mouse at full pressure, which draws with
  // the normal pen.
  static FPointerEvent ev(FPointerEvent::Kind k, int pointer, double x, double y,
                          int64_t micros = 100000, FPointerDevice device = FPointerDevice::mouse,
                          double pressure = 1.0) {
    return {k, pointer, QPointF(x, y), micros, pressure, device};
  }
  void pen() {
    gesture->alpha = 255;
    gesture->penType = PenType(PenType::NORMALPEN).pt();
    gesture->color = QColor(0, 0, 0);
    gesture->size = 3;
  }
  // The brushes that draw with the fountain pen.
  void pressureBrush() {
    pen();
    gesture->penType = PenType(PenType::PRESSURES).pt();
  }
  void fountain() {
    pen();
    gesture->penType = PenType(PenType::FUNTAINPEN).pt();
  }
  // The same pen type as pen(): the highlighter differs by its alpha of 127, its colour and its
  // size.
  void marker() {
    gesture->alpha = 127;
    gesture->penType = PenType(PenType::NORMALPEN).pt();
    gesture->color = QColor(0, 0xBF, 0x50);
    gesture->size = 2;
  }
  // Searches the pairs by pointer number, as their position depends on the order of presses.
  // Answers null once the pointer's stroke has ended.
  FGraphicTracePtr traceOf(int pointer) {
    for (const auto& [id, a] : gesture->openStrokes) {
      if (id == pointer) return a->traceGraphic;
    }
    return nullptr;
  }
  // The strokes of the page's history, oldest first.
  std::vector<FGraphicTracePtr> strokes() const {
    std::vector<FGraphicTracePtr> out;
    // Actions that are not traces fail the cast and are skipped.
    for (const auto& a : page->actionManager->getActions())
      if (const auto trace = std::dynamic_pointer_cast<FActionDrawTrace>(a))
        out.push_back(trace->traceGraphic);
    return out;
  }
  // The stroke as a peer reads it from the stroke's message; none when it refuses it.
  static FGraphicTracePtr asPeersRead(FGraphicTrace& trace) {
    // The message is written out as text and parsed again, so that numbers pass through the same
    // form as on the way to a peer. Null comes back when the saver declines the stroke or the
    // loader yields no trace.
    const std::optional<Json> sent = FGraphicTraceSaver().save4Remote(trace);
    if (!sent) return nullptr;
    return std::dynamic_pointer_cast<FGraphicTrace>(
        FGraphicTraceLoader().load4Remote(Json::parse(sent->dump())));
  }

  std::shared_ptr<FPage> page;
  FGestureDispatcher dispatcher;
  // Shared, because the dispatcher holds the same pen that the tests set up and call.
  std::shared_ptr<FGestureMultiTouch> gesture = std::make_shared<FGestureMultiTouch>();
  using K = FPointerEvent::Kind;
};

TEST_F(PenStrokesTest, TwoPointersDrawTwoStrokes) {
  pen();
  EXPECT_TRUE(gesture->onTouchEvent(ev(K::down, 1, 100, 100), nullptr));
  EXPECT_TRUE(gesture->onTouchEvent(ev(K::down, 2, 500, 500), nullptr));
  ASSERT_EQ(gesture->openStrokes.size(), 2u);
  const auto a1 = gesture->openStrokes[0].second;
  const auto a2 = gesture->openStrokes[1].second;
  ASSERT_NE(a1, a2);
  ASSERT_NE(a1->traceGraphic, a2->traceGraphic);
  // The author is a copy of the gesture's user, for the action and for the graphic.
  ASSERT_NE(a1->userInfo, nullptr);
  EXPECT_EQ(a1->userInfo->qxNumber, "7");
  // Compares pointers, not contents: the number is equal but the object must be another one.
  EXPECT_NE(a1->userInfo, gesture->userInfo);
  EXPECT_NE(a1->traceGraphic->userInfo, a1->userInfo);
  // Being drawn, in the page's store.
  EXPECT_EQ(a1->traceGraphic->layerKind, FGraphic::kLayerDrawing);
  EXPECT_EQ(page->graphicManager->drawingList.size(), 2u);
  // The stroke's canvas is 3840 x 2160 although the drawer is 1600 x 900, the size by which the
  // label position below is divided.
  EXPECT_EQ(a1->traceGraphic->curWidth, 3840);
  EXPECT_EQ(a1->traceGraphic->curHeight, 2160);
  EXPECT_DOUBLE_EQ(a1->traceGraphic->nameLabelStart.x(), 100.0 / 1600);
  EXPECT_DOUBLE_EQ(a1->traceGraphic->nameLabelStart.y(), 100.0 / 900);

  gesture->onTouchEvent(ev(K::up, 1, 120, 100, 200000), nullptr);
  EXPECT_EQ(a1->state, FAction::kStateEnded);
  EXPECT_EQ(a2->state, FAction::kStateDoing);
  ASSERT_EQ(gesture->openStrokes.size(), 1u);
  // Removing the first entry moves the second pointer's stroke to the front.
  EXPECT_EQ(gesture->openStrokes[0].first, 2);
}

struct PenChoiceCase {
  const char* name;
  FPointerDevice device;
  double pressure;
  bool markerTool;
  bool pressurePen;
};

// The pressure pen needs both a stylus and a pressure below 1. Touch at 0.5 keeps the normal pen,
// and so does a stylus at 1.0; whether the tool is pen or marker changes the look, not this
// choice.
TEST_F(PenStrokesTest, PenKindByDeviceAndPressure) {
  const std::vector<PenChoiceCase> cases = {
      {"stylus 0.5, marker", FPointerDevice::stylus, 0.5, true, true},
      {"stylus 0.5, pen", FPointerDevice::stylus, 0.5, false, true},
      {"stylus 1.0", FPointerDevice::stylus, 1.0, true, false},
      {"touch 0.5", FPointerDevice::touch, 0.5, false, false},
      {"mouse", FPointerDevice::mouse, 1.0, false, false},
  };
  int pointer = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.markerTool ? marker() : pen();
    // The strokes are never released, so each case takes a fresh pointer, 11 to 15, for traceOf()
    // to find its own stroke.
    ++pointer;
    gesture->onTouchEvent(ev(K::down, pointer, 200, 200, 100000, c.device, c.pressure), nullptr);
    const auto trace = traceOf(pointer);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->hasNormalPen(), !c.pressurePen);
    EXPECT_EQ(trace->alpha, c.markerTool ? 127 : 255);
    // QColor::rgb() reports full opacity, hence the leading FF even for the marker; its
    // translucency is held in the trace's alpha.
    EXPECT_EQ(trace->getPenColor().rgb(), c.markerTool ? 0xFF00BF50 : 0xFF000000);
    EXPECT_EQ(trace->penSize, c.markerTool ? 2 : 3);
  }
}

TEST_F(PenStrokesTest, PointTimeIsWholeMilliseconds) {
  pen();
  gesture->onTouchEvent(ev(K::down, 1, 100, 100, 1999), nullptr);
  const auto trace = traceOf(1);
  ASSERT_NE(trace, nullptr);
  ASSERT_FALSE(trace->points.empty());
  // 1999 microseconds are cut to 1 millisecond; rounding would give 2.
  EXPECT_EQ(trace->points[0].eventTime, 1);
  EXPECT_EQ(FGesturePenStrokes::penPointOf(ev(K::move, 1, 0, 0, 2000)).eventTime, 2);
  EXPECT_EQ(FGesturePenStrokes::penPointOf(ev(K::move, 1, 0, 0)).toolType, 1);
}

TEST_F(PenStrokesTest, StopEndsEveryOpenStrokeInDownOrder) {
  pen();
  // The pointer numbers fall, 5 then 3, so an order by number would differ from the order of
  // presses checked here.
  gesture->onTouchEvent(ev(K::down, 5, 100, 100), nullptr);
  gesture->onTouchEvent(ev(K::down, 3, 300, 300), nullptr);
  // Both actions are held before stop() empties the list they are read from.
  const auto first = gesture->openStrokes[0].second;
  const auto second = gesture->openStrokes[1].second;
  gesture->stop();
  EXPECT_TRUE(gesture->openStrokes.empty());
  EXPECT_EQ(first->state, FAction::kStateEnded);
  EXPECT_EQ(second->state, FAction::kStateEnded);
  // The cut strokes are in the history, oldest first.
  const auto actions = page->actionManager->getActions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0], first);
  EXPECT_EQ(actions[1], second);
  // Moves and ups of those pointers now find nothing.
  gesture->onTouchEvent(ev(K::move, 5, 150, 150), nullptr);
  gesture->onTouchEvent(ev(K::up, 5, 150, 150), nullptr);
  EXPECT_EQ(page->actionManager->getActions().size(), 2u);
}

TEST_F(PenStrokesTest, SecondDownOfAnOpenPointerEndsItsStrokeFirst) {
  pen();
  gesture->onTouchEvent(ev(K::down, 1, 100, 100), nullptr);
  const auto lost = gesture->openStrokes[0].second;
  // A press of a pointer that is already down means that its release never came. The old stroke is
  // ended before the new one opens, so the list keeps one entry per pointer.
  gesture->onTouchEvent(ev(K::down, 1, 400, 400, 300000), nullptr);
  EXPECT_EQ(lost->state, FAction::kStateEnded);
  ASSERT_EQ(gesture->openStrokes.size(), 1u);
  EXPECT_NE(gesture->openStrokes[0].second, lost);
  EXPECT_EQ(gesture->openStrokes[0].second->state, FAction::kStateDoing);
}

TEST_F(PenStrokesTest, WithoutAPageNothingIsDrawn) {
  // This pen was never given a page. It still answers true to every event, but opens no stroke.
  auto lonely = std::make_shared<FGestureMultiTouch>();
  EXPECT_TRUE(lonely->onTouchEvent(ev(K::down, 1, 100, 100), nullptr));
  EXPECT_TRUE(lonely->onTouchEvent(ev(K::move, 1, 120, 100), nullptr));
  EXPECT_TRUE(lonely->onTouchEvent(ev(K::up, 1, 120, 100), nullptr));
  EXPECT_TRUE(lonely->openStrokes.empty());
  EXPECT_TRUE(page->actionManager->getActions().empty());
}

TEST_F(PenStrokesTest, SelectingThePenThroughTheDispatcherRoutesStrokes) {
  pen();
  // Makes the pen the active tool, so that events sent to the dispatcher reach it.
  ASSERT_TRUE(dispatcher.setActiveGesture(1));
  EXPECT_TRUE(dispatcher.onTouchEvent(ev(K::down, 1, 100, 100)));
  EXPECT_EQ(gesture->openStrokes.size(), 1u);
  // Leaving the tool ends the stroke.
  dispatcher.setActiveGesture(0);
  EXPECT_TRUE(gesture->openStrokes.empty());
}

// One way of drawing: tool is the fixture method that sets up the pen, and device goes into every
// event of the stroke.
struct PenKind {
  const char* name;
  void (PenStrokesTest::*tool)();
  FPointerDevice device;
};

class PenKindsTest : public PenStrokesTest {
 protected:
  // The methods are protected in the base, so their addresses must be taken through this class's
  // name. The stylus row uses the plain pen's setup and differs by its device.
  const std::vector<PenKind> kinds = {
      {"pen", &PenKindsTest::pen, FPointerDevice::mouse},
      {"highlighter", &PenKindsTest::marker, FPointerDevice::mouse},
      {"pressure brush", &PenKindsTest::pressureBrush, FPointerDevice::mouse},
      {"fountain pen", &PenKindsTest::fountain, FPointerDevice::mouse},
      {"stylus", &PenKindsTest::pen, FPointerDevice::stylus},
  };
  // One stroke of the pointer through the points, 20 ms apart; the stylus presses from 0 up.
  void draw(const PenKind& kind, const std::vector<QPointF>& path) {
    (this->*kind.tool)();
    int64_t t = 100000;
    for (size_t i = 0; i < path.size(); ++i) {
      // The first point presses, the last one releases and the rest move, so a path needs at least
      // two points for its stroke to be closed.
      const K k = i == 0 ? K::down : i + 1 == path.size() ? K::up : K::move;
      // The stylus runs through 0, 0.1 ... 0.9 and starts over. It never reaches 1.0, where it
      // would get the normal pen.
      const double pressure = kind.device == FPointerDevice::stylus ? 0.1 * double(i % 10) : 1.0;
      gesture->onTouchEvent(ev(k, 1, path[i].x(), path[i].y(), t, kind.device, pressure), nullptr);
      t += 20000;
    }
  }
};

// A peer draws a stroke from the samples its message carries: the author's stroke holds exactly
// those, so that it looks alike on every board.
TEST_F(PenKindsTest, EveryPenHoldsTheSamplesItsPeersRead) {
  // Fractional pixels make coordinates that do not come out even, so that a difference between the
  // stored and the sent values would show in the exact comparison below.
  std::vector<QPointF> path;
  for (int i = 0; i < 30; ++i)
    path.emplace_back(333.3 + 17.77 * i, 211.7 + 9.31 * i + 40 * std::sin(i * 0.7));
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    page->reset();
    draw(kind, path);
    const auto made = strokes();
    ASSERT_EQ(made.size(), 1u);
    const auto read = asPeersRead(*made[0]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hasNormalPen(), made[0]->hasNormalPen());
    const auto& mine = made[0]->points.vector();
    const auto& theirs = read->points.vector();
    ASSERT_EQ(theirs.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(theirs[i].point, mine[i].point);
      // A sample without a pressure counts as full pressure on either side.
      EXPECT_EQ(theirs[i].pressure.value_or(1.0), mine[i].pressure.value_or(1.0));
    }
  }
}

// Peers refuse a stroke of more samples or a longer path than they read. The author's pen ends
// its stroke at the bound and goes on with a new one from where it stands, so that every peer
// takes every piece and nothing the author drew is missing there.
TEST_F(PenKindsTest, APenStrokeNeverOutgrowsWhatItsPeersRead) {
  struct Gesture {
    const char* name;
    std::vector<QPointF> path;
  };
  // The first path is long with few samples: 40 sweeps of 9 points, some 62 400 pixels. Odd sweeps
  // run back from x = 1580 to 20, and each starts where the last one ended, for example at (1580,
  // 60). The second has 25 000 samples hopping between two points 2.5 pixels apart.
  std::vector<Gesture> gestures(2);
  gestures[0].name = "40 zigzags of shading across the page";
  for (int sweep = 0; sweep < 40; ++sweep)
    for (int i = 0; i <= 8; ++i) {
      const double x = sweep % 2 ? 1580 - 195 * i : 20 + 195 * i;
      gestures[0].path.emplace_back(x, 40 + 20 * sweep + 2.5 * i);
    }
  gestures[1].name = "25 000 short steps";
  for (int i = 0; i < 25000; ++i) gestures[1].path.emplace_back(800 + 2.5 * (i % 2), 450);

  for (const auto& g : gestures) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(g.name) + ", " + kind.name);
      page->reset();
      draw(kind, g.path);
      const auto made = strokes();
      // At least one split is required; with a single stroke the bound would not have been met and
      // the checks below would show little.
      ASSERT_GE(made.size(), 2u);
      for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(made[i]->points.size(), FGraphicTrace::kMaxSentPoints);
        EXPECT_LE(FGraphicTrace::pathLength(made[i]->points), FGraphicTrace::kMaxSentLength);
        EXPECT_TRUE(asPeersRead(*made[i]));
        // A continuation must look like the first piece, or the split would be visible in the
        // line.
        EXPECT_EQ(made[i]->alpha, made[0]->alpha);
        EXPECT_EQ(made[i]->hasNormalPen(), made[0]->hasNormalPen());
        EXPECT_EQ(made[i]->getPenColor(), made[0]->getPenColor());
        EXPECT_EQ(made[i]->penSize, made[0]->penSize);
        // Each piece goes on where the one before ended.
        if (i > 0) {
          // The joint is stored twice, as the last sample of one piece and the first of the next,
          // so no gap opens between them.
          EXPECT_EQ(made[i]->points.vector().front().point,
                    made[i - 1]->points.vector().back().point);
        }
      }
      // Up to the last sample before the release.
      const QPointF last = g.path[g.path.size() - 2];
      // The pixel is normalised and put through sentCoordinate(), because the stored samples are
      // held as they are sent; the bare quotient could differ in its last digits.
      EXPECT_EQ(made.back()->points.vector().back().point,
                QPointF(PenPoint::sentCoordinate(last.x() / 1600),
                        PenPoint::sentCoordinate(last.y() / 900)));
      EXPECT_TRUE(gesture->openStrokes.empty());
    }
  }
}

}  // namespace
