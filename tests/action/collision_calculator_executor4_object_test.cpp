#include "action/collision_calculator_executor4_object.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include "graphic/f_graphic_text.h"
#include "model/global_data_manager.h"
#include "tests/action/eraser_test_support.h"

namespace {

using Engine = CollisionCalculatorExecutor4Object;

class CollisionEngineTest : public EraserTest {
 protected:
  std::unique_ptr<Engine> traceEngine(const std::vector<FGraphicTracePtr>& traces) {
    return Engine::_fromMap(traces, page);
  }
  static QRectF rect(double l, double t, double r, double b) {
    return QRectF(QPointF(l, t), QPointF(r, b));
  }
};

// A text whose hit-test box is the given pixel rectangle, as if painted at that size.
std::shared_ptr<FGraphicText> boxText(QRectF box) {
  const auto& g = GlobalDataManager::instance();
  auto t = std::make_shared<FGraphicText>();
  t->setPosition(box.left() / g.getDrawerWidth(), box.top() / g.getDrawerHeight());
  t->measuredWidth = box.width();
  t->measuredHeight = box.height();
  return t;
}

TEST_F(CollisionEngineTest, CellRanges) {
  struct Case {
    QRectF r;
    Engine::CellRange cells;
  } cases[] = {
      {rect(150, 250, 230, 260), {1, 3, 2, 3}},  // cells (1, 2) and (2, 2)
      {rect(120, 0, 200, 50), {1, 2, 0, 1}},     // right on 200: column 2 not looked up
      {rect(200, 0, 250, 50), {2, 3, 0, 1}},     // left on 200: starts at column 2
      {rect(-10, 0, 10, 50), {-1, 1, 0, 1}},     // columns -1 and 0
      {QRectF(), {0, 0, 0, 0}},                  // the zero rectangle occupies no cell
  };
  for (const auto& c : cases) {
    const auto got = Engine::cellRangeOf(c.r);
    EXPECT_EQ(got.firstColumn, c.cells.firstColumn) << c.r.left();
    EXPECT_EQ(got.endColumn, c.cells.endColumn) << c.r.right();
    EXPECT_EQ(got.firstRow, c.cells.firstRow);
    EXPECT_EQ(got.endRow, c.cells.endRow);
  }
}

TEST_F(CollisionEngineTest, EveryRectangleHandedOverIsTested) {
  // Three strokes far apart, one rectangle over each, all handed over before the engine runs.
  auto a = addHorizontal(20, 60, 40, me);
  auto b = addHorizontal(200, 240, 150, me);
  auto c = addHorizontal(320, 380, 260, me);
  auto engine = traceEngine({a, b, c});
  engine->addRect(rect(30, 30, 50, 50));
  engine->addRect(rect(210, 140, 230, 160));
  engine->addRect(rect(330, 250, 350, 270));
  engine->start();
  EXPECT_FALSE(a->shown);
  EXPECT_FALSE(b->shown);
  EXPECT_FALSE(c->shown);
  EXPECT_EQ(engine->getDeletedGraphics().size(), 3u);
}

TEST_F(CollisionEngineTest, StopTestsWhatIsStillQueued) {
  auto a = addHorizontal(20, 60, 40, me);
  auto engine = traceEngine({a});
  engine->addRect(rect(30, 30, 50, 50));
  engine->stop();
  EXPECT_FALSE(a->shown);
  EXPECT_EQ(engine->pendingCount(), 0u);
  EXPECT_FALSE(engine->isRunning());
}

TEST_F(CollisionEngineTest, TracePointsOnTheEdges) {
  // Sample at (100, 75): inside on the left and top edges, outside on the right and bottom ones.
  struct Case {
    QRectF r;
    bool hit;
  } cases[] = {
      {rect(100, 60, 120, 90), true},  // on the left edge
      {rect(90, 75, 110, 95), true},   // on the top edge
      {rect(80, 60, 100, 90), false},  // on the right edge
      {rect(90, 55, 110, 75), false},  // on the bottom edge
  };
  for (const auto& c : cases) {
    auto t = addTrace({QPointF(100, 75)}, me);
    auto engine = traceEngine({t});
    engine->start();
    engine->addRect(c.r);
    EXPECT_EQ(!t->shown, c.hit) << c.r.left() << "," << c.r.top();
  }
}

TEST_F(CollisionEngineTest, SegmentsCrossOrTouch) {
  struct Case {
    QPointF a, b;
    bool hit;
  } cases[] = {
      {QPointF(50, 100), QPointF(200, 100), true},   // through the rectangle, no sample inside
      {QPointF(50, 50), QPointF(150, 150), true},    // diagonally through it
      {QPointF(80, 100), QPointF(120, 60), false},   // touches the corner (100, 80) only
      {QPointF(50, 200), QPointF(200, 200), false},  // passes below
  };
  for (const auto& c : cases) {
    auto t = addTrace({c.a, c.b}, me);
    auto engine = traceEngine({t});
    engine->start();
    engine->addRect(rect(100, 80, 120, 120));
    EXPECT_EQ(!t->shown, c.hit) << c.a.x() << "," << c.a.y();
  }
}

TEST_F(CollisionEngineTest, OnlyTheCurrentUsersShownGraphics) {
  auto mine = addHorizontal(20, 100, 50, me);
  auto theirs = addHorizontal(20, 100, 55, other);
  auto anonymous = addHorizontal(20, 100, 60, nullptr);
  auto hidden = addHorizontal(20, 100, 45, me);
  hidden->shown = false;  // hidden by a peer's undo before the sweep reached it
  auto engine = traceEngine({mine, theirs, anonymous, hidden});
  engine->start();
  engine->addRect(rect(40, 30, 80, 80));
  EXPECT_FALSE(mine->shown);
  EXPECT_TRUE(theirs->shown);
  EXPECT_TRUE(anonymous->shown);
  const auto deleted = engine->getDeletedGraphics();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], mine);
}

TEST_F(CollisionEngineTest, HitTwiceRecordedOnceWithItsLabel) {
  auto t = addHorizontal(20, 100, 50, me);
  auto label = addLabel(t);
  auto engine = traceEngine({t});
  engine->start();
  engine->addRect(rect(30, 40, 50, 60));
  engine->addRect(rect(60, 40, 80, 60));
  EXPECT_FALSE(label->shown);
  const auto deleted = engine->getDeletedGraphics();
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0], t);
  EXPECT_EQ(deleted[1], label);
  const auto area = engine->takeHiddenArea();
  ASSERT_TRUE(area.has_value());
  EXPECT_TRUE(area->contains(t->getBound()));
  EXPECT_TRUE(area->contains(label->getBound()));
  EXPECT_FALSE(engine->takeHiddenArea().has_value());
}

TEST_F(CollisionEngineTest, ShapesAndTextsOfTheListEngine) {
  auto line = addLine(QPointF(50, 100), QPointF(250, 100), me);
  auto missed = addLine(QPointF(50, 200), QPointF(250, 200), me);
  // A wide, low text box that the rectangle crosses like a plus sign: no corner of either lies
  // inside the other.
  auto crossed = boxText(rect(100, 145, 300, 155));
  crossed->userInfo = me;
  crossed->gid = "text_crossed";
  auto inside = boxText(rect(10, 10, 390, 60));  // holds the whole rectangle
  inside->userInfo = me;
  inside->gid = "text_inside";
  auto far = boxText(rect(300, 250, 350, 270));
  far->userInfo = me;
  far->gid = "text_far";
  auto engine = Engine::_fromList({line, missed, crossed, inside, far}, page);
  engine->start();
  engine->addRect(rect(140, 90, 160, 110));   // over the line
  engine->addRect(rect(190, 130, 210, 170));  // across the low text
  engine->addRect(rect(190, 20, 210, 40));    // inside the big text
  EXPECT_FALSE(line->shown);
  EXPECT_TRUE(missed->shown);
  EXPECT_FALSE(crossed->shown);
  EXPECT_FALSE(inside->shown);
  EXPECT_TRUE(far->shown);
}

// Bounds far beyond any screen (a peer's huge coordinates, a transform scaled by 2e10) make a
// grid of more cells than 64 bits count: the engine is still built at once and finds what a
// rectangle on the screen hits.
TEST_F(CollisionEngineTest, FarOffBoundsKeepTheGridSmall) {
  auto near = addLine(QPointF(50, 100), QPointF(250, 100), me);
  auto across = addLine(QPointF(-1e15, -1e15), QPointF(1e15, 1e15), me);
  // All the eraser's own: another user's graphics stay shown whatever the grid finds.
  auto far = addLine(QPointF(1e15, 1e15), QPointF(2e15, 3e15), me);
  auto scaled = addLine(QPointF(300, 300), QPointF(320, 300), me);
  scaled->transform(Matrix4::diagonal3Values(2e10, 2e10));
  scaled->transformEnd();
  const auto cells = Engine::cellRangeOf(QRectF(QPointF(-1e300, -1e300), QPointF(1e300, 1e300)));
  EXPECT_GT(cells.count(), 1e24) << "counted in reals, no wrap";
  EXPECT_DOUBLE_EQ(Engine::cellRangeOf(QRectF(0, 0, 4e11, 4e11)).count(), 1.6e19);  // > 2^63
  auto engine = Engine::_fromList({near, across, far, scaled}, page);
  engine->start();
  engine->addRect(rect(140, 90, 160, 110));
  engine->addRect(rect(590, 590, 610, 610));
  EXPECT_FALSE(near->shown);
  EXPECT_FALSE(across->shown);
  EXPECT_TRUE(far->shown);
  EXPECT_TRUE(scaled->shown);
}

TEST_F(CollisionEngineTest, StrictSegmentCrossing) {
  const QPointF a(0, 0), b(10, 10);
  EXPECT_TRUE(Engine::linesIntersect(a, b, QPointF(0, 10), QPointF(10, 0)));
  EXPECT_FALSE(Engine::linesIntersect(a, b, QPointF(5, 5), QPointF(10, 0)));   // end on segment
  EXPECT_FALSE(Engine::linesIntersect(a, b, QPointF(5, 5), QPointF(20, 20)));  // collinear
  EXPECT_FALSE(Engine::linesIntersect(a, b, QPointF(20, 0), QPointF(0, 20)));  // meets at b
  EXPECT_TRUE(Engine::lineIntersectsRect(QPointF(-5, 5), QPointF(15, 5), rect(0, 0, 10, 10)));
  EXPECT_FALSE(Engine::lineIntersectsRect(QPointF(2, 2), QPointF(8, 8), rect(0, 0, 10, 10)));
}

}  // namespace
