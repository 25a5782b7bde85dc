/*
 * Feeds hand-made pointer events to the shape tools and checks what remains on the page
 * afterwards. A press opens an action and puts its graphic on the page, moves carry the end point,
 * and a release, a further press or stop() closes the action, which is then kept or discarded by
 * its size. The results are read from the page's action history, its two graphic lists and the
 * messages the painter recorded. The painter draws nothing, so a graphic's own geometry can lag
 * behind its action, and the tests look at the action's points instead.
 */
#include "gesture/f_gesture_draw_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/action/plain_action.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

using K = FPointerEvent::Kind;

// Drawer 1600 x 900 without offsets: view pixels are drawer pixels.
class ShapeGestureTest : public WbTest {
 protected:
  // The base runs first, then the page and user are built on top. The same user object goes into
  // the global data here and into the tools through make(), so undoAction() and queueOf("7")
  // concern the actions these tools create.
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    page->setPainter(painter);
    user = std::make_shared<FUserInfo>("7", FRoleType::owner, "Ann");
    GlobalDataManager::instance().userInfo = user;
  }

  // A tool has to know its user and page before its first event. Size 6 is also an input of the
  // arrow's minimum length, so changing it here moves the threshold used in the size table.
  template <typename G>
  std::shared_ptr<G> make() {
    auto g = std::make_shared<G>();
    g->userInfo = user;
    g->attachPage(page);
    g->color = Qt::red;
    g->size = 6;
    return g;
  }

  static FPointerEvent ev(K kind, QPointF p, int pointer = 1) {
    FPointerEvent e;
    e.kind = kind;
    e.pointer = pointer;
    e.position = p;
    return e;
  }

  // Down, two moves (the first may only arm), up: all of the pointer's path.
  static void drag(FGesture& g, QPointF from, QPointF to) {
    // Tools that merely arm on their first move need the second one to follow the pointer. From
    // (0, 0) to (20, 0) the events are down at 0, moves at 10 and 20, up at 20.
    g.onTouchEvent(ev(K::down, from), nullptr);
    g.onTouchEvent(ev(K::move, (from + to) / 2), nullptr);
    g.onTouchEvent(ev(K::move, to), nullptr);
    g.onTouchEvent(ev(K::up, to), nullptr);
  }

  // Undone actions are counted too: a page whose single action has been undone still gives 1.
  size_t historySize() const { return page->actionManager->getActions().size(); }
  // Looks in both lists, since a shape is in drawingList while being drawn and in mainList once it
  // is committed.
  bool hasShapeOfType(int type) const {
    for (const auto* list : {&page->graphicManager->mainList, &page->graphicManager->drawingList})
      for (const auto& g : *list)
        if (g->getType() == type) return true;
    return false;
  }
  // Action points are fractions of the drawer, so expected pixels are divided by its size: (200,
  // 100) becomes (0.125, 0.111...).
  static QPointF norm(QPointF px) { return {px.x() / 1600, px.y() / 900}; }

  FPagePtr page;
  // Created together with the fixture, so it already exists when SetUp() hands it to the page.
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FUserInfoPtr user;
};

struct SizeCase {
  std::string name;
  // Builds the tool late, from the running fixture, because the page is reset before every row.
  std::function<std::shared_ptr<FGestureDrawShape>(ShapeGestureTest&)> make;
  QPointF from;
  QPointF to;
  // True expects one action in the history after the drag, false expects none.
  bool kept;
};

class ShapeGestureSizeTest : public ShapeGestureTest {
 public:
  // Gives a factory for one kind of tool, so that a table can hold different tools in one column.
  // make() is protected in the base, and this class may call it only through an object of its own
  // type, hence the cast. The cast is valid as long as the argument really is a
  // ShapeGestureSizeTest, as *this is in the tests below.
  template <typename G>
  static std::function<std::shared_ptr<FGestureDrawShape>(ShapeGestureTest&)> of() {
    return [](ShapeGestureTest& t) { return static_cast<ShapeGestureSizeTest&>(t).make<G>(); };
  }
};

TEST_F(ShapeGestureSizeTest, ShapesBelowTheirMinimumAreDiscardedAndTheRestKept) {
  // From the corner: sizes on a threshold stay exact through normalisation.
  const QPointF o(0, 0);
  // Sizes run from press to release: (9, 12) is sqrt(81 + 144) = 15 long and stays, 14.9 goes; a
  // circle dragged 20 across has radius 10, one dragged 19 has 9.5. The click row still sends two
  // moves, but both lie on the press point, so its length is 0.
  const std::vector<SizeCase> cases = {
      {"line of 15 stays", of<FGestureDrawLine>(), o, o + QPointF(9, 12), true},
      {"line of 14.9 goes", of<FGestureDrawLine>(), o, o + QPointF(14.9, 0), false},
      {"click without a move goes", of<FGestureDrawLine>(), o, o, false},
      // Width 6 with a single solid head: 6 x 2 x sqrt(3) + 18 = 38.8 pixels.
      {"arrow of 39 stays", of<FGestureDrawArrowLine>(), o, o + QPointF(39, 0), true},
      {"capsule 10 x 10 stays", of<FGestureDrawCapsule>(), o, o + QPointF(10, 10), true},
      {"capsule 10 x 9 goes", of<FGestureDrawCapsule>(), o, o + QPointF(10, 9), false},
      {"circle of radius 10 stays", of<FGestureDrawCircle>(), o, o + QPointF(20, 0), true},
      {"circle of radius 9.5 goes", of<FGestureDrawCircle>(), o, o + QPointF(19, 0), false},
      {"square of side 10 stays", of<FGestureDrawRect>(), o, o + QPointF(10, 3), true},
      {"square of side 9.9 goes", of<FGestureDrawRect>(), o, o + QPointF(9.9, 9.9), false},
      {"wide rhombus stays", of<FGestureDrawRhombus>(), o, o + QPointF(30, 40), true},
      {"small rhombus goes", of<FGestureDrawRhombus>(), o, o + QPointF(5, 5), false},
      {"narrow parallelogram goes whatever its perimeter", of<FGestureDrawParallelogram>(), o,
       o + QPointF(5, 200), false},
      {"parallelogram stays", of<FGestureDrawParallelogram>(), o, o + QPointF(30, 30), true},
      {"hexagon with sides of 10 and 14 stays", of<FGestureDrawHexagon>(), o, o + QPointF(10, 20),
       true},
      {"hexagon with a side of 9 goes", of<FGestureDrawHexagon>(), o, o + QPointF(9, 40), false},
      // 2 across, 8 down: 20.5 pixels round, but the height counts 1600 / 900 times.
      {"tall triangle measured by the width stays", of<FGestureDrawTriangle>(), o,
       o + QPointF(2, 8), true},
      {"small triangle goes", of<FGestureDrawTriangle>(), o, o + QPointF(2, 3), false},
      {"pentagon stays", of<FGestureDrawPentagon>(), o, o + QPointF(20, 0), true},
      {"small pentagon goes", of<FGestureDrawPentagon>(), o, o + QPointF(5, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the history and drawing list would carry over from the previous row, and the
    // counts of 0 and 1 below would not hold.
    page->reset();
    auto g = c.make(*this);
    // The arrow's minimum depends on its head, so the style behind the 38.8 pixels is set
    // explicitly; the other tools have no such setting here.
    if (auto arrow = std::dynamic_pointer_cast<FGestureDrawArrowLine>(g))
      arrow->lineType = LineType::SOLID_SINGLE;
    drag(*g, c.from, c.to);
    EXPECT_EQ(historySize(), c.kept ? 1u : 0u);
    // The tool lets go of its action whether the shape was kept or discarded.
    EXPECT_FALSE(g->openAction);
    // Still among the graphics being drawn: this painter only records.
    EXPECT_EQ(page->graphicManager->drawingList.size(), c.kept ? 1u : 0u);
  }
}

// What its author had undone stays redoable through a shape too small to keep: nothing of it
// reaches the peers, which keep it redoable too. A shape that is kept leaves it behind, as every
// peer does on reading the shape.
TEST_F(ShapeGestureSizeTest, OnlyAKeptShapeLeavesItsAuthorsUndoneActionsBehind) {
  // No sizes here: every tool gets the same click and the same large drag.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<FGestureDrawShape>(ShapeGestureTest&)> make;
  };
  const std::vector<Case> cases = {
      {"line", of<FGestureDrawLine>()},
      {"arrow", of<FGestureDrawArrowLine>()},
      {"parallelogram", of<FGestureDrawParallelogram>()},
      {"capsule", of<FGestureDrawCapsule>()},
      {"rhombus", of<FGestureDrawRhombus>()},
      {"hexagon", of<FGestureDrawHexagon>()},
      {"circle", of<FGestureDrawCircle>()},
      {"triangle", of<FGestureDrawTriangle>()},
      {"rect", of<FGestureDrawRect>()},
      {"pentagon", of<FGestureDrawPentagon>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->reset();
    // Stands for earlier work of the same user. It must carry that user, because the redo list
    // checked below is the one of number "7".
    auto undone = std::make_shared<PlainAction>(page);
    undone->id = "undone";
    undone->userInfo = user;
    page->actionManager->addAction(undone);
    ASSERT_TRUE(page->actionManager->undoAction().success);
    // Drops the messages of the add and the undo, so that the counts below cover the tool alone.
    painter->clear();
    // Fetches the queue again at every call, so each check sees the current list.
    const auto redoList = [&] { return page->actionManager->queueOf("7")->redoList.size(); };

    auto g = c.make(*this);
    // Press and release on one point give a shape of no size, which is discarded.
    g->onTouchEvent(ev(K::down, {400, 300}), nullptr);
    g->onTouchEvent(ev(K::up, {400, 300}), nullptr);
    EXPECT_EQ(historySize(), 1u);  // the undone action alone
    EXPECT_EQ(redoList(), 1u);
    EXPECT_FALSE(undone->released);
    EXPECT_TRUE(painter->simpleOfType(TRNDrawerMessageType::update_graphic).empty());

    // The same tool is used again. 200 by 150 pixels is above every minimum; the line, for
    // example, is 250 long.
    drag(*g, {400, 300}, {600, 450});
    EXPECT_EQ(redoList(), 0u);
    EXPECT_EQ(painter->simpleOfType(TRNDrawerMessageType::update_graphic).size(), 1u);
  }
}

TEST_F(ShapeGestureTest, TheSizeIsThatOfTheFinalPointNotOfTheLaggingGraphic) {
  // The painter never ran, so the graphic still has its press geometry; the drag is big.
  auto rect = make<FGestureDrawRect>();
  // The last move leaves a square of 2, which is below the minimum of 10, while the release makes
  // it 100. Being kept therefore proves that the release point was measured.
  rect->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  rect->onTouchEvent(ev(K::move, {101, 101}), nullptr);  // arms
  rect->onTouchEvent(ev(K::move, {102, 102}), nullptr);
  // Held here because the tool clears openAction on release.
  auto action = rect->openAction;
  rect->onTouchEvent(ev(K::up, {200, 200}), nullptr);
  EXPECT_EQ(historySize(), 1u);
  ASSERT_TRUE(action->endPoint);
  // The release point is where the shape ends.
  EXPECT_EQ(*action->endPoint, norm({200, 200}));
  EXPECT_EQ(action->state, FAction::kStateEnded);

  // And a pointer that comes back to the press point leaves nothing.
  page->reset();
  auto line = make<FGestureDrawLine>();
  line->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  line->onTouchEvent(ev(K::move, {300, 100}), nullptr);
  // The last move was 200 pixels long, but the release is 5 from the press, so the line goes.
  line->onTouchEvent(ev(K::up, {105, 100}), nullptr);
  EXPECT_EQ(historySize(), 0u);
}

TEST_F(ShapeGestureTest, ASizeThatIsNotANumberDiscardsTheShape) {
  // A drawer of 0 by 0 turns normalised points into infinities and their differences into NaN.
  // Comparisons with NaN are false, so a bare "smaller than the minimum" check would let such a
  // shape through.
  GlobalDataManager::instance().setDrawerWidth(0);
  GlobalDataManager::instance().setDrawerHeight(0);
  auto circle = make<FGestureDrawCircle>();
  drag(*circle, {100, 100}, {300, 300});
  EXPECT_EQ(historySize(), 0u);
  EXPECT_FALSE(hasShapeOfType(FGraphicType::typeCircle));
  EXPECT_EQ(painter->types().back(), TRNDrawerMessageType::update_undo_redo_item_status);
  bool invalidated = false;
  // The invalidate message may come anywhere in the sequence; only the last message is pinned, by
  // the check above.
  for (int t : painter->types())
    invalidated = invalidated || t == FActionDrawCircle::kCodes.invalidate;
  EXPECT_TRUE(invalidated);
}

TEST_F(ShapeGestureTest, FirstMoveOnlyArmsTheCircleRectPentagonAndTriangle) {
  auto circle = make<FGestureDrawCircle>();
  circle->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  auto action = circle->openAction;
  ASSERT_TRUE(action);
  EXPECT_EQ(circle->state, 0);
  EXPECT_TRUE(circle->onTouchEvent(ev(K::move, {150, 100}), nullptr));
  EXPECT_EQ(circle->state, 1);
  // The first move was at 150 but changed the state alone: the end is still the press point.
  EXPECT_EQ(*action->endPoint, norm({100, 100}));
  circle->onTouchEvent(ev(K::move, {200, 100}), nullptr);
  EXPECT_EQ(*action->endPoint, norm({200, 100}));

  // The line follows from the first move.
  auto line = make<FGestureDrawLine>();
  EXPECT_FALSE(line->onTouchEvent(ev(K::move, {150, 100}), nullptr));  // nothing open
  line->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  line->onTouchEvent(ev(K::move, {150, 100}), nullptr);
  EXPECT_EQ(*line->openAction->endPoint, norm({150, 100}));
  EXPECT_FALSE(line->openAction->startPoint);  // moves carry only the end
}

TEST_F(ShapeGestureTest, SpanToolsSendThePressPointWithEveryMove) {
  auto hexagon = make<FGestureDrawHexagon>();
  hexagon->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  // Unlike the circle's, this first move already sets the end point.
  hexagon->onTouchEvent(ev(K::move, {150, 180}), nullptr);
  EXPECT_EQ(*hexagon->openAction->startPoint, norm({100, 100}));
  EXPECT_EQ(*hexagon->openAction->endPoint, norm({150, 180}));
}

TEST_F(ShapeGestureTest, TriangleFollowsOnlyItsPointerButAnyUpClosesIt) {
  auto triangle = make<FGestureDrawTriangle>();
  triangle->onTouchEvent(ev(K::down, {100, 100}, 1), nullptr);
  auto action = triangle->openAction;
  triangle->onTouchEvent(ev(K::move, {110, 110}, 1), nullptr);  // arms
  triangle->onTouchEvent(ev(K::move, {200, 200}, 1), nullptr);
  triangle->onTouchEvent(ev(K::move, {600, 600}, 2), nullptr);  // another finger
  EXPECT_EQ(*action->endPoint, norm({200, 200}));
  // The release closes the triangle whichever finger it comes from, but 700 is not taken as its
  // end.
  triangle->onTouchEvent(ev(K::up, {700, 700}, 2), nullptr);
  EXPECT_FALSE(triangle->openAction);
  EXPECT_EQ(action->state, FAction::kStateEnded);
  EXPECT_EQ(*action->endPoint, norm({200, 200}));  // the other finger's up is not the end
}

TEST_F(ShapeGestureTest, ADownWhileAShapeIsOpenClosesItFirst) {
  auto capsule = make<FGestureDrawCapsule>();
  capsule->onTouchEvent(ev(K::down, {100, 100}, 1), nullptr);
  capsule->onTouchEvent(ev(K::move, {300, 300}, 1), nullptr);
  auto first = capsule->openAction;
  capsule->onTouchEvent(ev(K::down, {500, 500}, 2), nullptr);
  EXPECT_EQ(first->state, FAction::kStateEnded);
  EXPECT_NE(capsule->openAction, first);
  // The first capsule was kept, and the second counts from its press on, while still open.
  EXPECT_EQ(historySize(), 2u);
  // Stopping the tool closes the second like an up: a click's size is none, so it goes.
  capsule->stop();
  EXPECT_FALSE(capsule->openAction);
  EXPECT_EQ(historySize(), 1u);
}

TEST_F(ShapeGestureTest, ShapeTakesTheToolsLook) {
  auto circle = make<FGestureDrawCircle>();
  circle->fill = FShapeTransparentType::semiTransparent;
  circle->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  auto shape = std::dynamic_pointer_cast<FGraphicCircle>(circle->openAction->getGraphic());
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->getStrokeColor(), QColor(Qt::red));
  EXPECT_EQ(shape->baseStrokeSize, 6);
  EXPECT_EQ(shape->shapeType, FShapeTransparentType::semiTransparent);
  EXPECT_EQ(shape->curWidth, 3840);
  EXPECT_EQ(shape->nameLabelStart, norm({100, 100}));
  // The shape can be found by its id while it is still being drawn.
  EXPECT_EQ(page->graphicManager->getGraphicById(shape->gid), shape);

  auto arrow = make<FGestureDrawArrowLine>();
  arrow->lineType = LineType::HOLLOW_DOUBLE;
  arrow->onTouchEvent(ev(K::down, {100, 100}), nullptr);
  auto a = std::dynamic_pointer_cast<FGraphicArrowLine>(arrow->openAction->getGraphic());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->lineType, LineType::HOLLOW_DOUBLE);
}

}  // namespace
