/*
 * Tests the controller behind a selection's toolbar, panel and wheel on a real page: recolouring
 * with previews, raising, lowering, copying and placing the toolbar. A test builds its selection
 * with select(), which goes through the gesture; the controller hears of it as the gesture's
 * listener, and the test then calls the controller's handlers directly. Results are read from the
 * page's main list for the order, from the user's undo and redo queues for the history, and from
 * pixels of the image that settled() returns. The panel's and toolbar's states are read only after
 * a short wait in the event loop.
 */
#include "ui/selectedbar/selected_graphic_controller.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_modify_graphic.h"
#include "graphic/f_graphic_trace.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "parser/parser_utils.h"
#include "tests/action/edit_test_support.h"
#include "tests/log_capture.h"

namespace {

// A selection made through the select gesture, with the controller as its listener and three
// plain widgets as the overlay views.
class ControllerTest : public EditBoardTest {
 protected:
  void SetUp() override {
    EditBoardTest::SetUp();
    gesture = std::make_shared<FGestureSelect>();
    gesture->attachPage(page);
    gesture->userInfo = user;
    gesture->addListener(&controller);
    controller.frameInit(&toolbar, &panel, &wheel);
    // The two squares share the area from (80, 80) to (120, 120), so the pixel at (100, 100) tells
    // which of them is on top. (60, 60) belongs to a alone and (150, 150) to b alone.
    a = addEdit(QRectF(40, 40, 80, 80), Qt::red, user);
    b = addEdit(QRectF(80, 80, 80, 80), Qt::blue, user);
    settled();
    painter->rebuildCache(page);
  }

  // Fills a select action by hand instead of through pointer events, so a test chooses its
  // selection exactly, and then lets the gesture take it from there.
  void select(std::vector<FGraphicPtr> graphics) {
    auto s = FActionAppGenerator::generateActionAs<FActionSelect>(page, FActionType::action_select,
                                                                  user);
    s->isSend2Remote = false;
    *s->selectedList = std::move(graphics);
    // selectedGraphics() takes no arguments, so the action has to be in place before the call.
    gesture->selectAction = s;
    gesture->selectedGraphics();
    settled();
  }

  // An action of the user that was undone, so that the redo list is not empty.
  void leaveSomethingToRedo() {
    // The third shape stands well apart from a and b, so deleting it and bringing it back leaves
    // the pixels the tests read alone. Callers then count from 0 undo entries and 1 redo entry.
    auto other = addEdit(QRectF(300, 200, 20, 20), Qt::green, user);
    auto del = make<FActionDelete>(FActionType::action_delete, user);
    del->setGraphics({other});
    del->start();
    del->end();
    page->actionManager->undoAction();
    settled();
    ASSERT_EQ(redoCount(user), 1u);
  }

  // Declared before the widgets and the gesture, so it is destroyed after them: the gesture holds
  // its address as a listener.
  SelectedGraphicController controller;
  QWidget toolbar, panel, wheel;
  FGestureSelectPtr gesture;
  EditRectPtr a, b;
};

// Unselecting commits a pending pick, but here none was made. A commit without content would show
// as an undo entry and as an emptied redo list.
TEST_F(ControllerTest, PanelClosedWithoutAPickChangesNothingAndKeepsTheRedoList) {
  leaveSomethingToRedo();
  select({a, b});
  controller.onColor();
  QTest::qWait(10);
  ASSERT_TRUE(controller.panelState.visible);
  gesture->unSelectedAll();
  settled();
  EXPECT_EQ(a->color, QColor(Qt::red));
  EXPECT_EQ(b->color, QColor(Qt::blue));
  EXPECT_EQ(undoCount(user), 0u);
  EXPECT_EQ(redoCount(user), 1u);
}

TEST_F(ControllerTest, PreviewsStayOutOfTheHistoryAndOneCommitUndoesTheSeries) {
  leaveSomethingToRedo();
  select({a, b});
  controller.onColor();
  QTest::qWait(10);
  // Three picks in a row, as when trying out colours. The drawing follows the last one while the
  // history stays as it was.
  for (const QColor c : {QColor(Qt::green), QColor(Qt::yellow), QColor(0x00, 0x6F, 0xFF)})
    controller.onColorPicked(c);
  QImage img = settled();
  EXPECT_EQ(img.pixelColor(100, 100), QColor(0x00, 0x6F, 0xFF));
  EXPECT_EQ(undoCount(user), 0u);
  EXPECT_EQ(redoCount(user), 1u) << "a preview dropped the redo list";

  gesture->unSelectedAll();  // closing the panel commits the last pick
  img = settled();
  ASSERT_EQ(undoCount(user), 1u);
  // Each user has a queue of their own, and the newest entry is at its back.
  const auto commit = std::dynamic_pointer_cast<FActionModifyGraphic>(
      page->actionManager->queueOf(user->qxNumber)->undoList.back());
  ASSERT_TRUE(commit);
  EXPECT_TRUE(commit->isSend2Remote);
  // The old value is the red from before the first preview, not the green or yellow in between.
  // That is why one undo is enough to get back to it.
  EXPECT_EQ(commit->priorProps.at(a->gid).at("color"), "#FF0000");
  EXPECT_EQ(commit->modifiedProps.at(b->gid).at("color"), "#006FFF");
  EXPECT_EQ(img.pixelColor(60, 60), QColor(0x00, 0x6F, 0xFF));

  // One undo returns both graphics, since the commit holds the colours of the whole selection.
  page->actionManager->undoAction();
  img = settled();
  EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::blue));
  page->actionManager->redoAction();
  img = settled();
  EXPECT_EQ(img.pixelColor(150, 150), QColor(0x00, 0x6F, 0xFF));
}

// Follows one graphic to the top and then to the bottom, checking the list as well as the pixel,
// so that a changed order that is not redrawn fails too.
TEST_F(ControllerTest, RaiseAndLowerChangeWhatIsOnTopAndUndoRedoReturnIt) {
  // b lies over a where they overlap (100, 100).
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::blue));
  select({a});
  controller.onTop();
  QImage img = settled();
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::red));
  // The last entry of the main list is drawn over the others and the first one under them.
  EXPECT_EQ(page->graphicManager->mainList.back(), a);
  page->actionManager->undoAction();
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::blue));
  page->actionManager->redoAction();
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::red));

  // The redo above left a on top, so lowering it has to turn (100, 100) from red to blue, and the
  // undo has to turn it red again.
  select({a});
  controller.onBottom();
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::blue));
  EXPECT_EQ(page->graphicManager->mainList.front(), a);
  page->actionManager->undoAction();
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::red));
}

TEST_F(ControllerTest, CopyLandsFiftyPixelsOffWithCopyIdsAndIsSelected) {
  select({a});
  controller.onCopy();
  settled();
  ASSERT_EQ(undoCount(user), 1u);
  const auto copy = std::dynamic_pointer_cast<FActionCopy>(
      page->actionManager->queueOf(user->qxNumber)->undoList.back());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->copyList.size(), 1u);
  const auto c = copy->copyList[0];
  // The source's corner (40, 40) moves by 50 both ways to (90, 90); the size stays.
  EXPECT_EQ(c->getBound(), QRectF(90, 90, 80, 80));
  EXPECT_EQ(FActionCopy::sourceIdOf(c->gid), a->gid);
  EXPECT_EQ(c->userInfo, user);
  // The offset is kept as a share of the 400 by 300 board, not in pixels: 50 / 400 is 0.125.
  EXPECT_DOUBLE_EQ(copy->offsetRatioX, 50.0 / 400);
  EXPECT_DOUBLE_EQ(copy->offsetRatioY, 50.0 / 300);
  // The copy replaces its source as the selection. The second onCopy() below relies on this to
  // copy the copy.
  ASSERT_TRUE(gesture->selectAction);
  EXPECT_EQ(*gesture->selectAction->selectedList, std::vector<FGraphicPtr>{c});

  // A copy of the copy: its source is the part before the last "_c_".
  controller.onCopy();
  settled();
  const auto second = std::dynamic_pointer_cast<FActionCopy>(
      page->actionManager->queueOf(user->qxNumber)->undoList.back());
  const auto cc = second->copyList.at(0);
  EXPECT_EQ(FActionCopy::sourceIdOf(cc->gid), c->gid);
  EXPECT_EQ(cc->getBound(), QRectF(140, 140, 80, 80));
  // Only the second copy, which spans 140 to 220, reaches (200, 200); the first one ends at 170.
  // Red there can come from nothing else, and the undo has to leave white.
  EXPECT_EQ(settled().pixelColor(200, 200), QColor(Qt::red));
  page->actionManager->undoAction();
  EXPECT_EQ(settled().pixelColor(200, 200), QColor(Qt::white));
  EXPECT_FALSE(cc->shown);
}

// The author's copy obeys the bound its peers read it under: inside it both boards hold the
// copies, past it neither does (the author makes none and sends nothing).
TEST_F(ControllerTest, ACopyIsMadeOnTheAuthorExactlyWhenItsPeersMakeIt) {
  constexpr int kLongPoints = 19999;
  // Whole division rounds down, so this is the largest number of strokes whose points fit the
  // bound, and one stroke more passes it.
  const size_t inside = ParserUtils::kMaxMadePoints / kLongPoints;
  for (const size_t strokes : {inside, inside + 1}) {
    SCOPED_TRACE(strokes);
    // The same long strokes on the author's page and on a peer's.
    auto peerPage = std::make_shared<FPage>();
    // The page is kept for both rounds. The stroke count in the prefix keeps copies of the first
    // round out of the second round's count.
    const std::string prefix = "g_long_" + std::to_string(strokes) + "_";
    std::vector<FGraphicPtr> selection;
    std::vector<PenPoint> samples;
    // x runs from 0.1 to 0.49996 while y stays at 0.5, so the whole stroke lies within the page.
    for (int i = 0; i < kLongPoints; ++i) samples.push_back(PenPoint(0, {0.1 + 0.00002 * i, 0.5}));
    for (size_t i = 0; i < strokes; ++i) {
      // Each page gets its own object under the same gid, so a source id means the same stroke on
      // both.
      for (const auto& onPage : {page, peerPage}) {
        auto t = std::make_shared<FGraphicTrace>();
        t->gid = prefix + std::to_string(i);
        t->userInfo = user;
        t->setPenColor(Qt::black);
        t->setPenSize(2);
        t->setPointList(samples);
        t->layerKind = FGraphic::kLayerCommitted;
        onPage->graphicManager->addGraphic(t);
        if (onPage == page) selection.push_back(t);
      }
    }
    // Entries of the first round are still in the queue, so the copy is recognised by growth and
    // not by a fixed count.
    const size_t undosBefore = undoCount(user);
    select(selection);
    LogCapture log;
    controller.onCopy();
    settled();
    size_t authorCopies = 0;
    // The originals carry the prefix in their own gid, but only a copy yields a source id, so the
    // originals are not counted.
    for (const auto& g : page->graphicManager->mainList)
      if (const auto source = FActionCopy::sourceIdOf(g->gid);
          g->shown && source && source->starts_with(prefix))
        ++authorCopies;

    size_t peerCopies = 0;
    // A refused copy leaves no undo entry. There is no message to read then, and the peer's count
    // stays 0.
    if (undoCount(user) > undosBefore) {
      const auto copy = std::dynamic_pointer_cast<FActionCopy>(
          page->actionManager->queueOf(user->qxNumber)->undoList.back());
      ASSERT_TRUE(copy);
      // The peer builds its copies from the saved message and its own strokes, so the saver and
      // the loader both take part in the comparison.
      const Json message = FSimpleSaver4Remote().saveAction4Remote(*copy, 1);
      const FActionPtr read = FSimpleLoader4Remote()
                                  .getActionLoader(FActionType::action_copy)
                                  ->load4Remote(peerPage, message.at("a"));
      if (const auto peerCopy = std::dynamic_pointer_cast<FActionCopy>(read))
        peerCopies = peerCopy->copyList.size();
    }
    EXPECT_EQ(authorCopies, peerCopies);
    // Equal counts alone would also hold if neither side ever copied anything. This fixes the
    // number: all strokes inside the bound, none past it.
    EXPECT_EQ(authorCopies, strokes == inside ? strokes : 0u);
    EXPECT_EQ(log.contains("copy refused"), strokes != inside);
    gesture->unSelectedAll();
    settled();
  }
}

TEST_F(ControllerTest, ToolbarSitsBelowTheFrameOrAboveItNearTheBottom) {
  select({a});
  QTest::qWait(10);
  ASSERT_TRUE(controller.toolbarState.visible);
  // Without the rotation icon the handles stand 8 px out: the toolbar's left edge is the
  // selection's (40), its top 8 px below the selection's bottom (120).
  ASSERT_DOUBLE_EQ(gesture->selectAction->selectedUI->handleMargin(), 8);
  EXPECT_DOUBLE_EQ(controller.toolbarState.position.x(), 40);
  EXPECT_DOUBLE_EQ(controller.toolbarState.position.y(), 128);
  EXPECT_TRUE(controller.sameCategory);
  gesture->unSelectedAll();
  QTest::qWait(10);
  EXPECT_FALSE(controller.toolbarState.visible);

  const auto low = addEdit(QRectF(300, 250, 40, 40), Qt::red, user);
  select({low});
  QTest::qWait(10);
  // 250 + 40 + 8 + 56 passes the drawer's 300: the toolbar goes above the grown frame, whose
  // top is the rotation handle's (37 above the selection) less the margin: 250 - 37 - 8.
  EXPECT_DOUBLE_EQ(controller.toolbarState.position.y(), 205 - 56);
  // Starting at the selection's left edge, 300, a toolbar 232 wide would end at 532. It is moved
  // left until it ends at the board's 400.
  EXPECT_DOUBLE_EQ(controller.toolbarState.position.x(), 400 - 232);
}

TEST(ControllerCategoryTest, SameCategoryTable) {
  // This test has no board fixture, so it sets up the graphic types itself before the table reads
  // them.
  FGraphicType::initialize();
  struct Case {
    std::vector<int> types;
    bool same;
  } cases[] = {
      {{FGraphicType::typeLine}, true},
      {{FGraphicType::typeCircle, FGraphicType::typeHexagon}, true},
      {{FGraphicType::typeLine, FGraphicType::typeQuadrilateral}, false},
      {{FGraphicType::typeTrace, FGraphicType::typeText}, false},
      {{FGraphicType::typeLine, FGraphicType::typeArrowLine}, true},
  };
  for (const auto& c : cases) {
    FGraphicList list;
    // Only the type number matters here, so an empty rectangle can stand for any graphic.
    for (int t : c.types) list.push_back(std::make_shared<PickRect>(QRectF(), Qt::red, t));
    EXPECT_EQ(SelectedGraphicController::areAllTypesSame(list), c.same) << c.types.size();
  }
}

}  // namespace

namespace {

TEST_F(ControllerTest, UndoOfLoweringSeveralPutsEachBackInPlace) {
  const auto c = addEdit(QRectF(10, 200, 20, 20), Qt::green, user);
  const std::vector<FGraphicPtr> before = page->graphicManager->mainList;
  select({b, c});
  // The order starts as a, b, c. The lowered graphics keep their order among themselves: moving
  // each to the front in turn would give c, b, a instead.
  controller.onBottom();
  settled();
  EXPECT_EQ(page->graphicManager->mainList, (std::vector<FGraphicPtr>{b, c, a}));
  page->actionManager->undoAction();
  settled();
  EXPECT_EQ(page->graphicManager->mainList, before);
}

}  // namespace

namespace {

// As a user does it: recolour with a preview, then lower with the panel still open, select
// again and raise; undoing everything returns the first colour and order.
TEST_F(ControllerTest, AToolbarEditAfterAPreviewCommitsTheColourFirst) {
  const std::vector<FGraphicPtr> before = page->graphicManager->mainList;
  select({b});
  controller.onColor();
  QTest::qWait(10);
  controller.onColorPicked(Qt::green);
  // The green is still only a preview here. Lowering has to commit it first, so that the history
  // holds two entries in the order the user made them.
  controller.onBottom();
  QImage img = settled();
  EXPECT_EQ(page->graphicManager->mainList.front(), b);
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::red));
  ASSERT_EQ(undoCount(user), 2u);
  const auto* queue = page->actionManager->queueOf(user->qxNumber);
  const auto colour = std::dynamic_pointer_cast<FActionModifyGraphic>(queue->undoList[0]);
  ASSERT_TRUE(colour);
  EXPECT_TRUE(colour->modifiedProps.at(b->gid).contains("color")) << "the colour came second";

  select({b});
  controller.onTop();
  img = settled();
  EXPECT_EQ(page->graphicManager->mainList.back(), b);
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::green));

  // Undone from the newest: the raise, the lowering, then the colour.
  for (int i = 0; i < 3; ++i) page->actionManager->undoAction();
  img = settled();
  EXPECT_EQ(b->color, QColor(Qt::blue));
  EXPECT_EQ(page->graphicManager->mainList, before);
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::blue));
}

}  // namespace
