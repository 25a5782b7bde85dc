#include "action/f_action_rect_erasure.h"

#include <gtest/gtest.h>

#include "action/f_action_manager.h"
#include "message/trn_drawer_message_type.h"
#include "tests/action/eraser_test_support.h"
#include "tests/action/plain_action.h"
#include "tests/painter/recording_draw_requester.h"

namespace {

using T = TRNDrawerMessageType;

class RectErasureTest : public EraserTest {
 protected:
  static QRectF rect(double l, double t, double r, double b) {
    return QRectF(QPointF(l, t), QPointF(r, b));
  }
  // The painter side of one sweep, as the drawer runs it: start, the doing steps, end, result.
  static void runPainterSide(FActionRectErasure& a, int doingSteps = 1) {
    a.updateStart();
    for (int i = 0; i < doingSteps; ++i) a.updateDoing();
    a.updateEnd();
    a.updateRectErasure();
  }
};

TEST_F(RectErasureTest, RectangleAroundAPoint) {
  FActionRectErasure a(page);
  EXPECT_EQ(a.rectAround(QPointF(100, 100)), rect(65, 75, 135, 125));
  a.setErasureSize(26.0, 34.0);
  EXPECT_EQ(a.rectAround(QPointF(100, 100)), rect(87, 83, 113, 117));
  a.setErasureSize(26.9, -3.0);  // truncated; a negative size is no size
  EXPECT_EQ(a.erasureWidth, 26);
  EXPECT_EQ(a.erasureHeight, 0);
}

TEST_F(RectErasureTest, PointerSideRecordsBoardPixels) {
  auto& g = GlobalDataManager::instance();
  g.offsetX = 50;
  g.offsetY = 20;
  auto a = newEraser();
  a->start(QPointF(50, 20));  // the centring offset is the board's origin
  ASSERT_EQ(a->pendingPoints.size(), 1u);
  EXPECT_EQ(a->pendingPoints[0], QPointF(0, 0));
  EXPECT_EQ(a->cursorRect->getBound(), rect(-10, -10, 10, 10));
  a->doing(QPointF(51.9, 20));  // less than 2 pixels: ignored
  EXPECT_EQ(a->pendingRects.size(), 1u);
  a->doing(QPointF(52, 20));  // exactly 2: accepted
  EXPECT_EQ(a->pendingRects.size(), 2u);
  a->doing(std::string("not a point"));
  EXPECT_EQ(a->pendingRects.size(), 2u);
}

TEST_F(RectErasureTest, DoingWithoutStartIsRecorded) {
  auto a = newEraser();
  a->doing(QPointF(100, 100));
  ASSERT_EQ(a->pendingRects.size(), 1u);
  EXPECT_EQ(a->pendingRects[0], rect(90, 90, 110, 110));
  ASSERT_TRUE(a->lastPoint.has_value());
}

TEST_F(RectErasureTest, PostsItsMessagesInOrder) {
  auto recorder = std::make_shared<RecordingDrawRequester>();
  page->setPainter(recorder);
  auto a = newEraser();
  a->start(QPointF(10, 10));
  a->doing(QPointF(30, 10));
  a->end(std::vector<QPointF>{QPointF(30, 10)});
  const std::vector<int> types = recorder->types();
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types[0], T::recterasure_start);
  EXPECT_EQ(types[1], T::recterasure_doing);
  EXPECT_EQ(types[2], T::recterasure_end);
  EXPECT_EQ(types[3], T::receerasure_drawnecreat);
}

TEST_F(RectErasureTest, OneDrainOverManyRectanglesErasesUnderEveryOne) {
  // A fast sweep: many moves recorded before the painter drains once.
  std::vector<FGraphicTracePtr> strokes;
  for (int i = 0; i < 6; ++i)
    strokes.push_back(addTrace({QPointF(40 + i * 60, 20), QPointF(40 + i * 60, 280)}, me));
  auto a = newEraser();
  a->start(QPointF(10, 150));
  for (double x = 20; x <= 390; x += 15) a->doing(QPointF(x, 150));
  runPainterSide(*a);
  for (const auto& s : strokes) EXPECT_FALSE(s->shown);
  EXPECT_EQ(a->deletedGraphics.size(), strokes.size());
}

TEST_F(RectErasureTest, RectangleJustBeforeTheUpStillErases) {
  auto far = addHorizontal(300, 380, 250, me);
  auto a = newEraser();
  a->start(QPointF(20, 20));
  a->updateStart();
  a->updateDoing();
  a->doing(QPointF(340, 250));  // recorded, never drained by a doing step
  a->updateEnd();
  a->updateRectErasure();
  EXPECT_FALSE(far->shown);
  ASSERT_EQ(a->deletedGraphics.size(), 1u);
}

TEST_F(RectErasureTest, PartitionCountsEveryShownGraphic) {
  // A shown text counts k = 0, a hidden trace does not count, the three traces get 1, 2, 0.
  auto text =
      std::make_shared<SolidRectGraphic>(rect(0, 0, 5, 5), Qt::black, FGraphicType::typeText);
  page->graphicManager->addGraphic(text);
  auto hidden = addHorizontal(0, 10, 10, me);
  hidden->shown = false;
  auto t1 = addHorizontal(0, 10, 20, me);
  auto t2 = addHorizontal(0, 10, 30, me);
  auto t3 = addHorizontal(0, 10, 40, me);
  auto a = newEraser();
  a->updateStart();
  EXPECT_EQ(a->shapeGraphics, std::vector<FGraphicPtr>{text});
  EXPECT_EQ(a->traceGroups[1], std::vector<FGraphicTracePtr>{t1});
  EXPECT_EQ(a->traceGroups[2], std::vector<FGraphicTracePtr>{t2});
  EXPECT_EQ(a->traceGroups[0], std::vector<FGraphicTracePtr>{t3});
}

TEST_F(RectErasureTest, PartlyErasedTraceIsHiddenWholeWithoutPieces) {
  auto t = addHorizontal(20, 380, 150, me);
  auto a = newEraser();
  a->start(QPointF(200, 150));
  runPainterSide(*a);
  EXPECT_FALSE(t->shown);
  EXPECT_EQ(a->deletedGraphics, std::vector<FGraphicPtr>{t});
  EXPECT_TRUE(a->newGraphics.empty());
  EXPECT_EQ(page->graphicManager->mainList.size(), 1u);  // no piece was added
}

TEST_F(RectErasureTest, NothingErasedLeavesTheHistory) {
  auto theirs = addHorizontal(20, 380, 150, other);
  auto a =
      std::dynamic_pointer_cast<FActionRectErasure>(FActionAppGenerator::generateActionWithUserInfo(
          page, FActionType::action_recterasure, me->clone()));
  ASSERT_TRUE(a);
  a->setErasureSize(20, 20);
  ASSERT_EQ(page->actionManager->getActions().size(), 1u);
  a->start(QPointF(200, 150));
  a->updateStart();
  a->updateDoing();
  a->updateEnd();
  EXPECT_FALSE(a->updateRectErasure().has_value());
  EXPECT_TRUE(theirs->shown);
  EXPECT_TRUE(page->actionManager->getActions().empty());
}

// The factory puts a sweep into the history before it has erased anything. An erasure of
// nothing never reaches the peers, so it must not drop what its author had undone; an erasure
// that erased does, as on every peer, but not what was undone after it.
TEST_F(RectErasureTest, OnlyAnErasureThatErasedDropsWhatItsAuthorHadUndone) {
  struct Case {
    const char* name;
    bool ownStroke;
    bool undoneAfter;
    size_t redoLeft;
  };
  const Case cases[] = {{"erased", true, false, 0},
                        {"erased nothing", false, false, 1},
                        {"undone before its result", true, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->actionManager->clearAll();
    addHorizontal(20, 380, 150, c.ownStroke ? me : other);
    auto undone = std::make_shared<PlainAction>(page);
    undone->userInfo = me;
    undone->id = std::string("undone-") + c.name;
    ASSERT_TRUE(page->actionManager->addAction(undone));
    ASSERT_TRUE(page->actionManager->undoAction().success);

    auto a = std::dynamic_pointer_cast<FActionRectErasure>(
        FActionAppGenerator::generateActionWithUserInfo(page, FActionType::action_recterasure,
                                                        me->clone()));
    ASSERT_TRUE(a);
    a->setErasureSize(20, 20);
    EXPECT_EQ(page->actionManager->queueOf("me")->redoList.size(), 1u) << "not yet";
    a->start(QPointF(200, 150));
    a->updateStart();
    a->updateDoing();
    a->updateEnd();
    if (c.undoneAfter) {
      ASSERT_TRUE(page->actionManager->undoAction().success);
    }
    a->updateRectErasure();
    EXPECT_EQ(page->actionManager->queueOf("me")->redoList.size(), c.redoLeft);
  }
}

// A peer's erasure left its author's undone actions behind when the history took it in, at its
// place in the log. The painter applies it later, after the log may have brought an undo of that
// author's next action: that action stays redoable.
TEST_F(RectErasureTest, AReceivedErasureLeavesWhatItsAuthorUndidAfterItRedoable) {
  auto remote = other->clone();
  remote->isRemoteMode = true;
  auto erased = addHorizontal(20, 380, 150, other);
  auto a = newEraser(remote);
  a->deletedGraphics = {erased};
  ASSERT_TRUE(page->actionManager->addAction(a));
  auto next = std::make_shared<PlainAction>(page);
  next->userInfo = remote;
  next->id = std::string("next");
  ASSERT_TRUE(page->actionManager->addAction(next));
  ASSERT_TRUE(page->actionManager->undoActionWithUserId("other", "next").success);
  ASSERT_TRUE(a->updateRectErasure().has_value());
  EXPECT_FALSE(erased->shown);
  EXPECT_EQ(page->actionManager->queueOf("other")->redoList.size(), 1u);
  EXPECT_FALSE(next->released);
}

TEST_F(RectErasureTest, UndoAndRedoTheGraphicAndItsLabel) {
  auto t = addHorizontal(20, 380, 150, me);
  auto label = addLabel(t);
  auto a = newEraser();
  a->start(QPointF(200, 150));
  runPainterSide(*a);
  ASSERT_FALSE(t->shown);
  ASSERT_FALSE(label->shown);
  const auto undone = a->updateUndo();
  ASSERT_TRUE(undone.has_value());
  EXPECT_TRUE(undone->contains(t->getBound()));
  EXPECT_TRUE(t->shown);
  EXPECT_TRUE(label->shown);
  ASSERT_TRUE(a->updateRedo().has_value());
  EXPECT_FALSE(t->shown);
  EXPECT_FALSE(label->shown);
}

TEST_F(RectErasureTest, RemoteActionKeepsItsListsAndAddsItsPieces) {
  auto erased = addHorizontal(20, 380, 150, other);
  auto piece = std::make_shared<SolidRectGraphic>(rect(20, 140, 100, 160), Qt::red);
  auto remote = other->clone();
  remote->isRemoteMode = true;
  auto a = newEraser(remote);
  a->deletedGraphics = {erased};
  a->newGraphics = {piece};
  const auto area = a->updateRectErasure();
  ASSERT_TRUE(area.has_value());
  EXPECT_FALSE(erased->shown);
  EXPECT_EQ(page->graphicManager->getGraphicById(piece->gid), piece);
  a->updateUndo();
  EXPECT_TRUE(erased->shown);
  EXPECT_FALSE(piece->shown);
}

}  // namespace
