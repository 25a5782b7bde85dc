/*
 * Drives shape gestures with pointer events and checks what the shape drawer leaves in the cache
 * picture, the painted frame, the host's task list and the history. A down and moves keep the
 * shape open, drawn over the cache but not in it; the up commits it or, for a drag that is too
 * small, drops it. Undo and redo then take it out of the cache and put it back. Every gesture
 * passes through ready() before its first event, and settle() must come before the results are
 * read, because the painter works from a queue.
 */
#include "painter/f_action_drawer/f_action_shape_drawer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "action/f_action_manager.h"
#include "gesture/f_gesture_draw_shapes.h"
#include "graphic/f_graphic_manager.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/global_data_manager.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

namespace {

// 6 pixels wide on the 400 x 300 board (size ratio 400 / 3840).
constexpr double kSize = 57.6;

// The two tests leave a gap: a half-blended edge such as (255, 128, 128) is neither ink nor paper,
// so sampled points must lie well inside or outside a shape.
bool isInk(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool isPaper(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }

// make is called once per case, so no gesture is shared. inked must hold at least one point,
// because inked[0] is also read in the painted frame.
struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<FGestureDrawShape>()> make;
  QPointF from;  // board pixels
  QPointF to;
  std::vector<QPointF> inked;  // on the shape (closed shapes are filled solid)
};

template <typename G>
std::function<std::shared_ptr<FGestureDrawShape>()> gesture() {
  return [] { return std::make_shared<G>(); };
}

std::shared_ptr<FGestureDrawShape> arrowOf(LineType kind) {
  auto g = std::make_shared<FGestureDrawArrowLine>();
  g->lineType = kind;
  return g;
}

class ShapeDrawerTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    setUpBoard(Qt::white);
    showBoard();  // drawer 400 x 300, offsets (50, 50)
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
    GlobalDataManager::instance().userInfo = user;
  }

  static FPointerEvent event(FPointerEvent::Kind kind, QPointF board, int pointer = 1) {
    FPointerEvent e;
    e.kind = kind;
    e.pointer = pointer;
    const auto& g = GlobalDataManager::instance();
    // Pointer positions are in view coordinates: with offsets (50, 50), board (100, 100) becomes
    // (150, 150).
    e.position = board + QPointF(g.offsetX, g.offsetY);
    return e;
  }

  // Gives back the gesture it was passed, so a factory call can be wrapped in it. Red is the
  // colour isInk() looks for, and the solid fill lets the cases sample points inside closed
  // shapes.
  std::shared_ptr<FGestureDrawShape> ready(std::shared_ptr<FGestureDrawShape> g) {
    g->userInfo = user;
    g->attachPage(page);
    g->color = Qt::red;
    g->size = kSize;
    g->fill = FShapeTransparentType::solid;
    return g;
  }

  // Down, ten moves, up: the way a mouse drags.
  static void drag(FGestureDrawShape& g, QPointF from, QPointF to) {
    g.onTouchEvent(event(FPointerEvent::Kind::down, from), nullptr);
    for (int i = 1; i <= 10; ++i)
      g.onTouchEvent(event(FPointerEvent::Kind::move, from + (to - from) * (i / 10.0)), nullptr);
    // The tenth move already reached the end point, so the up adds no distance: 50 to 350 goes in
    // steps of 30.
    g.onTouchEvent(event(FPointerEvent::Kind::up, to), nullptr);
  }

  QColor cacheAt(QPointF p) const { return DrawerTest::cacheAt(int(p.x()), int(p.y())); }

  FUserInfoPtr user;
};

TEST_F(ShapeDrawerTest, EveryShapeCommitsToTheCacheAndUndoRedoTakeItAwayAndBack) {
  // The drag does not have to box the shape. For the circle it is the diameter: 120 to 280 gives
  // centre (200, 150) and radius 80, so (200, 80) is inside, 70 above the centre. The rhombus and
  // triangle are mirrored about the starting x, so a drag from 200 to 300 also inks x = 120.
  const std::vector<ShapeCase> cases = {
      {"line", gesture<FGestureDrawLine>(), {50, 150}, {350, 150}, {{200, 150}, {100, 150}}},
      {"arrow",
       [] { return arrowOf(LineType::SOLID_SINGLE); },
       {50, 150},
       {350, 150},
       {{200, 150}}},
      {"parallelogram",
       gesture<FGestureDrawParallelogram>(),
       {100, 100},
       {300, 200},
       {{200, 150}, {70, 190}, {330, 110}}},
      {"capsule", gesture<FGestureDrawCapsule>(), {100, 100}, {300, 200}, {{200, 150}, {290, 150}}},
      {"rhombus",
       gesture<FGestureDrawRhombus>(),
       {200, 60},
       {300, 240},
       {{200, 150}, {120, 150}, {200, 225}}},
      {"hexagon",
       gesture<FGestureDrawHexagon>(),
       {150, 80},
       {250, 220},
       {{200, 150}, {285, 150}, {115, 150}}},
      {"circle",
       gesture<FGestureDrawCircle>(),
       {120, 150},
       {280, 150},
       {{200, 150}, {200, 80}, {270, 150}}},
      {"triangle",
       gesture<FGestureDrawTriangle>(),
       {200, 60},
       {300, 240},
       {{200, 180}, {120, 230}, {280, 230}}},
      {"rect",
       gesture<FGestureDrawRect>(),
       {120, 80},
       {260, 200},
       {{190, 150}, {250, 210}, {130, 90}}},
      {"pentagon",
       gesture<FGestureDrawPentagon>(),
       {200, 60},
       {200, 200},
       {{200, 150}, {260, 120}, {160, 200}}},
  };
  const std::vector<QPointF> paper = {{20, 280}, {380, 20}, {380, 280}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the page and records it again, so the count of one action below and the paper checks
    // see only this case.
    page->reset();
    page->reload();
    painter->onStart();
    auto g = ready(c.make());
    drag(*g, c.from, c.to);
    settle();
    const auto actions = page->actionManager->getActions();
    // With exactly one action, the undo and redo below can only concern this shape.
    ASSERT_EQ(actions.size(), 1u);
    for (const QPointF& p : c.inked) EXPECT_TRUE(isInk(cacheAt(p))) << p.x() << "," << p.y();
    for (const QPointF& p : paper) EXPECT_TRUE(isPaper(cacheAt(p))) << p.x() << "," << p.y();
    EXPECT_TRUE(isInk(paint().pixelColor(c.inked[0].toPoint())));

    ASSERT_TRUE(page->actionManager->undoAction().success);
    settle();
    for (const QPointF& p : c.inked) EXPECT_TRUE(isPaper(cacheAt(p))) << p.x() << "," << p.y();
    EXPECT_EQ(host.tasks.back().first, FDrawerType::undo);

    ASSERT_TRUE(page->actionManager->redoAction().success);
    settle();
    for (const QPointF& p : c.inked) EXPECT_TRUE(isInk(cacheAt(p))) << p.x() << "," << p.y();
    EXPECT_EQ(host.tasks.back().first, FDrawerType::redo);
  }
}

TEST_F(ShapeDrawerTest, ArrowKindsDrawTheirHeadsAtTheirEnds) {
  // Tips at (50, 150) and (350, 150); a point inside the head at each end, off the line.
  const QPointF nearEnd(339, 145);
  // Both points are 11 pixels in from a tip and 5 above the line. The line covers y 147 to 153, so
  // ink at 145 can come only from a head.
  const QPointF nearStart(61, 145);
  struct Kind {
    LineType type;
    bool headAtStart;
  };
  for (const Kind& k :
       {Kind{LineType::SOLID_SINGLE, false}, Kind{LineType::SOLID_DOUBLE, true},
        Kind{LineType::HOLLOW_SINGLE, false}, Kind{LineType::HOLLOW_DOUBLE, true}}) {
    SCOPED_TRACE(k.type.name());
    page->reset();
    page->reload();
    painter->onStart();
    auto g = ready(arrowOf(k.type));
    drag(*g, {50, 150}, {350, 150});
    settle();
    EXPECT_TRUE(isInk(cacheAt(nearEnd)));
    EXPECT_EQ(isInk(cacheAt(nearStart)), k.headAtStart);
    EXPECT_TRUE(isPaper(cacheAt({200, 145})));  // the line itself is only 6 pixels wide
  }
}

TEST_F(ShapeDrawerTest, DragIsDrawnLiveAndCommittedOnlyAtTheEnd) {
  auto g = ready(std::make_shared<FGestureDrawCapsule>());
  g->onTouchEvent(event(FPointerEvent::Kind::down, {100, 100}), nullptr);
  g->onTouchEvent(event(FPointerEvent::Kind::move, {300, 200}), nullptr);
  settle();
  ASSERT_FALSE(host.tasks.empty());
  EXPECT_EQ(host.tasks.back().first, FDrawerType::doing);
  const FGraphicPtr shape = g->openAction->getGraphic();
  EXPECT_EQ(host.tasks.back().second, shape);
  EXPECT_TRUE(isPaper(cacheAt({200, 150})));
  QImage live(400, 300, QImage::Format_ARGB32_Premultiplied);
  live.fill(Qt::white);
  {
    // The scope ends the painter before the image is read.
    QPainter p(&live);
    painter->getPainter(FRedrawModel(FDrawerType::doing, shape), false, false)
        .paint(p, QSizeF(400, 300));
  }
  EXPECT_TRUE(isInk(live.pixelColor(200, 150)));

  g->onTouchEvent(event(FPointerEvent::Kind::up, {300, 200}), nullptr);
  settle();
  EXPECT_TRUE(isInk(cacheAt({200, 150})));
}

TEST_F(ShapeDrawerTest, APictureRecordedDuringADragKeepsNoOutlineOfIt) {
  auto g = ready(std::make_shared<FGestureDrawCapsule>());
  g->onTouchEvent(event(FPointerEvent::Kind::down, {100, 100}), nullptr);
  g->onTouchEvent(event(FPointerEvent::Kind::move, {300, 200}), nullptr);
  settle();
  const FGraphicPtr shape = g->openAction->getGraphic();
  painter->onStart();  // the whole page recorded again, as after someone else's undo
  // Shrinks the drag from (300, 200) to (150, 130): (125, 115) is the middle of the final box, and
  // (250, 180) was covered only by the earlier one.
  g->onTouchEvent(event(FPointerEvent::Kind::move, {150, 130}), nullptr);
  g->onTouchEvent(event(FPointerEvent::Kind::up, {150, 130}), nullptr);
  settle();
  EXPECT_TRUE(isInk(cacheAt({125, 115})));
  EXPECT_TRUE(isPaper(cacheAt({250, 180})));  // where the drag passed, not where it ended
  const auto& main = page->graphicManager->mainList;
  // Compared by pointer: the graphic of the drag itself must be in the main list, not a copy in
  // its place.
  EXPECT_NE(std::find(main.begin(), main.end(), shape), main.end());
  EXPECT_TRUE(page->graphicManager->drawingList.empty());
}

TEST_F(ShapeDrawerTest, DoingReportsTheOldAndTheNewOutline) {
  // The circle rebuilds its outline only when drawn; the area must still cover the new one.
  auto g = ready(std::make_shared<FGestureDrawCircle>());
  g->onTouchEvent(event(FPointerEvent::Kind::down, {100, 150}), nullptr);
  g->onTouchEvent(event(FPointerEvent::Kind::move, {120, 150}), nullptr);  // arms
  g->onTouchEvent(event(FPointerEvent::Kind::move, {140, 150}), nullptr);
  settle();
  auto action = g->openAction;
  // Taken before the end point changes, so the area can be checked against the old outline too.
  const QRectF small = action->getGraphic()->getBound();
  // Fractions of the board: (300, 150) on 400 x 300 is (0.75, 0.5). It is set directly, so no
  // pointer event comes in between. The diameter now runs from x = 100 to 300, which gives radius
  // 100 and the limits 100, 300, 50 and 250 checked below.
  action->endPoint = QPointF(300.0 / 400, 150.0 / 300);
  const auto area = action->updateDoing();
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->contains(small));
  EXPECT_LE(area->left(), 100);
  EXPECT_GE(area->right(), 300);
  EXPECT_LE(area->top(), 50);
  EXPECT_GE(area->bottom(), 250);
}

TEST_F(ShapeDrawerTest, TooSmallDragLeavesNothingOnTheBoardNorInTheHistory) {
  auto g = ready(std::make_shared<FGestureDrawRect>());
  drag(*g, {200, 150}, {205, 153});
  settle();
  EXPECT_TRUE(page->actionManager->getActions().empty());
  EXPECT_TRUE(page->graphicManager->mainList.empty());
  EXPECT_TRUE(page->graphicManager->nameLabelList.empty());
  EXPECT_EQ(host.tasks.back().first, FDrawerType::invalidate);
  EXPECT_TRUE(isPaper(cacheAt({202, 151})));
  EXPECT_TRUE(isPaper(paint().pixelColor(202, 151)));
}

TEST_F(ShapeDrawerTest, PhasesWithoutAGraphicLeaveTheCacheAlone) {
  auto action = std::make_shared<FActionDrawRect>(page);
  const QImage before = *painter->cacheLayer()->picture();
  for (int code : {FActionDrawRect::kCodes.start, FActionDrawRect::kCodes.doing,
                   FActionDrawRect::kCodes.end, FActionDrawRect::kCodes.undo,
                   FActionDrawRect::kCodes.redo, FActionDrawRect::kCodes.invalidate}) {
    // Cleared for each code, so a failure names the phase that caused it.
    host.tasks.clear();
    painter->onDoingMessage(std::make_shared<FActionDrawRect::Message>(code, action));
    EXPECT_TRUE(host.tasks.empty()) << code;
  }
  EXPECT_EQ(*painter->cacheLayer()->picture(), before);
  // A label-add with no label shown changes nothing either.
  painter->onDoingMessage(
      std::make_shared<FActionDrawRect::Message>(FActionDrawRect::kCodes.nameLabelAdd, action));
  EXPECT_TRUE(host.tasks.empty());
}

}  // namespace
