/*
 * Follows a deletion through its two halves: the action methods, which post messages and move the
 * history, and the update methods, which change the graphics and return the area to repaint. The
 * painter here records messages instead of acting on them, so the tests call updateEnd, updateUndo
 * and updateRedo themselves, in the order a painter would. The cases cover plain hiding,
 * retirement of name labels with removal from the store, deletions without graphics, remote replay
 * and a page without a painter.
 */
#include "action/f_action_delete.h"

#include <gmock/gmock.h>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "tests/action/plain_action.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace pagetest;

namespace {

class FActionDeleteTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    painter = std::make_shared<RecordingDrawRequester>();
    page->setPainter(painter);
    user = makeUser("100");
    GlobalDataManager::instance().userInfo = user;
  }

  // The counter gives each box its own gid, by which the store is searched later.
  std::shared_ptr<BoxGraphic> addBox(double x, double y, double size) {
    auto g = std::make_shared<BoxGraphic>(x, y, size);
    g->gid = "g" + std::to_string(++boxes);
    page->graphicManager->addGraphic(g);
    return g;
  }

  // The factory enters the action into the history before setGraphics runs, so for a moment the
  // history holds a deletion without graphics.
  std::shared_ptr<FActionDelete> makeDelete(std::vector<FGraphicPtr> graphics) {
    auto del = FActionAppGenerator::generateActionAs<FActionDelete>(
        page, FActionType::action_delete, user);
    del->setGraphics(std::move(graphics));
    return del;
  }

  bool inHistory(const FActionPtr& a) {
    const auto all = page->actionManager->getActions();
    return std::find(all.begin(), all.end(), a) != all.end();
  }

  FPagePtr page;
  std::shared_ptr<RecordingDrawRequester> painter;
  FUserInfoPtr user;
  int boxes = 0;
};

TEST_F(FActionDeleteTest, FactoryBuildsDeleteInHistoryWithDefaults) {
  auto del = makeDelete({});
  ASSERT_TRUE(del);
  EXPECT_EQ(del->getType(), 8);
  EXPECT_FALSE(del->isDeleteGraphic);
  EXPECT_TRUE(del->graphics.empty());
  EXPECT_TRUE(del->isSend2Remote);
  EXPECT_TRUE(inHistory(del));
}

TEST_F(FActionDeleteTest, EndWithFlagFalseHidesAtPainterAndStaysInHistory) {
  auto g = addBox(10, 10, 20);
  auto del = makeDelete({g});
  del->end(Json{{"isDeleteGraphic", false}});
  // The order is part of the check: the deletion itself comes first, then the two status updates,
  // and the message for the peers last.
  EXPECT_THAT(painter->types(), ElementsAre(TRNDrawerMessageType::delete_end,
                                            TRNDrawerMessageType::update_clear_item_status,
                                            TRNDrawerMessageType::update_undo_redo_item_status,
                                            TRNDrawerMessageType::send_remote_action));
  const auto msg = painter->simpleOfType(TRNDrawerMessageType::delete_end).front();
  EXPECT_EQ(msg->getAction(), del);
  EXPECT_FALSE(msg->isRemoteMode);
  EXPECT_TRUE(g->shown) << "hidden only when the painter takes the message";

  const auto area = del->updateEnd();
  EXPECT_FALSE(g->shown);
  ASSERT_TRUE(area);
  // The area is the box widened by 5 on each side: 10 - 5 = 5 for the corner and 20 + 2 x 5 = 30
  // for the size.
  EXPECT_EQ(*area, QRectF(5, 5, 30, 30));
  EXPECT_TRUE(inHistory(del));
  EXPECT_EQ(page->graphicManager->getGraphicById(g->gid), g) << "hidden, not removed";
}

TEST_F(FActionDeleteTest, EndReadsFlagOnlyFromGivenMap) {
  auto del = makeDelete({addBox(0, 0, 5)});
  del->isDeleteGraphic = true;
  // Calls onEnd directly, so that just the reading of the flag is exercised. The flag starts as
  // true both times, which makes a reset to false visible.
  del->onEnd(Json{{"other", 1}});
  EXPECT_FALSE(del->isDeleteGraphic) << "a map without the key sets false";
  del->isDeleteGraphic = true;
  del->onEnd({});
  EXPECT_TRUE(del->isDeleteGraphic) << "no map keeps the flag";
}

TEST_F(FActionDeleteTest, RetirementRemovesGraphicsFromStoreAndLeavesHistory) {
  auto label = FGraphicNameLabel::initialNameLabel(QPointF(0.5, 0.5), user, page);
  ASSERT_TRUE(label);
  auto del = makeDelete({label});
  // With sending switched off, the list expected below ends without send_remote_action.
  del->isSend2Remote = false;
  del->end(Json{{"isDeleteGraphic", true}});
  // The history lets go of the action already in end, whereas the label leaves the store in
  // updateEnd.
  EXPECT_FALSE(inHistory(del));
  EXPECT_THAT(painter->types(), ElementsAre(TRNDrawerMessageType::delete_end,
                                            TRNDrawerMessageType::update_clear_item_status,
                                            TRNDrawerMessageType::update_undo_redo_item_status));
  del->updateEnd();
  EXPECT_EQ(page->graphicManager->getGraphicById(label->gid), nullptr);
  EXPECT_THAT(page->graphicManager->nameLabelList, IsEmpty());
}

// The factory puts a deletion into the history before it has graphics. Once it deletes
// something, what its author had undone can no more be redone, as on every peer, which reads the
// deletion with its graphics; a deletion of nothing, or a retirement of name labels, leaves it.
TEST_F(FActionDeleteTest, ADeletionOfGraphicsDropsWhatItsAuthorHadUndone) {
  struct Case {
    const char* name;
    bool graphics;
    bool retirement;
    bool drops;
  };
  const Case cases[] = {{"graphics", true, false, true},
                        {"nothing", false, false, false},
                        {"name labels retired", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs one undone action of the same author, since the redo list looked at is that
    // of user "100". The id differs per case.
    auto undone = std::make_shared<PlainAction>(page);
    undone->userInfo = user;
    undone->id = std::string("undone-") + c.name;
    ASSERT_TRUE(page->actionManager->addAction(undone));
    ASSERT_TRUE(page->actionManager->undoAction().success);
    ASSERT_EQ(page->actionManager->queueOf("100")->redoList.size(), 1u);

    std::vector<FGraphicPtr> graphics;
    if (c.graphics && c.retirement)
      graphics.push_back(FGraphicNameLabel::initialNameLabel(QPointF(0.5, 0.5), user, page));
    else if (c.graphics)
      graphics.push_back(addBox(10, 10, 20));
    auto del = makeDelete(graphics);
    EXPECT_EQ(page->actionManager->queueOf("100")->redoList.size(), 1u) << "not yet";
    del->end(Json{{"isDeleteGraphic", c.retirement}});
    EXPECT_EQ(page->actionManager->queueOf("100")->redoList.empty(), c.drops);
    // The dropped actions are handed to the painter in one update_graphic message, under
    // "actions"; when the redo list is kept, no such message is posted.
    const auto released = painter->simpleOfType(TRNDrawerMessageType::update_graphic);
    EXPECT_EQ(released.size(), c.drops ? 1u : 0u);
    if (c.drops) {
      EXPECT_THAT(drawerMapActions(*released.front()->getMap(), "actions"), ElementsAre(undone));
    }
    // Without this the redo list and the recorded messages of one case would be counted in the
    // next.
    page->actionManager->clearAll();
    painter->messages.clear();
  }
}

TEST_F(FActionDeleteTest, UndoShowsFarApartGraphicsAgainAndRedoHidesThem) {
  auto a = addBox(0, 0, 10);
  auto b = addBox(500, 300, 10);
  auto del = makeDelete({a, b});
  del->end();
  // end alone leaves the boxes visible, so updateEnd has to run before undo has anything to show
  // again.
  del->updateEnd();
  ASSERT_FALSE(a->shown);

  const auto undone = page->actionManager->undoAction();
  EXPECT_EQ(undone.actionId, del->id);
  EXPECT_EQ(painter->messages.back()->type, TRNDrawerMessageType::update_undo_redo_item_status);
  EXPECT_EQ(painter->simpleOfType(TRNDrawerMessageType::delete_undo).size(), 1u);
  const auto area = del->updateUndo();
  EXPECT_TRUE(a->shown);
  EXPECT_TRUE(b->shown);
  ASSERT_TRUE(area);
  // One rectangle covers both boxes: together they span 0 to 510 and 0 to 310, and the margin of 5
  // makes that (-5, -5) with size 520 x 320.
  EXPECT_EQ(*area, QRectF(-5, -5, 520, 320));

  page->actionManager->redoAction();
  EXPECT_EQ(painter->simpleOfType(TRNDrawerMessageType::delete_redo).size(), 1u);
  EXPECT_TRUE(del->updateRedo());
  EXPECT_FALSE(a->shown);
  EXPECT_FALSE(b->shown);
  EXPECT_TRUE(del->updateStart()) << "answers the area, changes nothing";
  EXPECT_FALSE(a->shown);
}

// Each step of an empty deletion: nothing of its own is posted, and it leaves the history.
struct EmptyStep {
  const char* name;
  void (*run)(FAction&);
};

// GoogleTest finds this by overload and prints the case name; otherwise it would dump the bytes of
// the struct.
void PrintTo(const EmptyStep& c, std::ostream* os) { *os << c.name; }

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// EmptyStep.
const EmptyStep kEmptySteps[] = {
    {"End", [](FAction& a) { a.end(); }},
    {"Undo", [](FAction& a) { a.undo(); }},
    {"Redo", [](FAction& a) { a.redo(); }},
    {"Async", [](FAction& a) { a.async(); }},
};

class EmptyDeleteTest : public FActionDeleteTest,
                        public ::testing::WithParamInterface<EmptyStep> {};

TEST_P(EmptyDeleteTest, PostsNoDeleteMessageAndLeavesHistory) {
  auto del = makeDelete({});
  ASSERT_TRUE(inHistory(del));
  GetParam().run(*del);
  EXPECT_FALSE(inHistory(del));
  // Rules out the three deletion codes rather than expecting an empty list, so status updates are
  // still allowed.
  for (const int t : painter->types()) {
    EXPECT_NE(t, TRNDrawerMessageType::delete_end);
    EXPECT_NE(t, TRNDrawerMessageType::delete_undo);
    EXPECT_NE(t, TRNDrawerMessageType::delete_redo);
  }
  // With no graphics there is no area to repaint, so the updates return an empty result.
  EXPECT_FALSE(del->updateEnd());
  EXPECT_FALSE(del->updateUndo());
}

INSTANTIATE_TEST_SUITE_P(Steps, EmptyDeleteTest, ::testing::ValuesIn(kEmptySteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FActionDeleteTest, RemoteReplayEndsWithoutMapAndIsNotSentBack) {
  auto g = addBox(0, 0, 4);
  // Built directly and not through the factory, so it has to be added to the history by hand. Its
  // author is also someone other than the current user.
  auto del = std::make_shared<FActionDelete>(page);
  del->userInfo = makeUser("200");
  del->setGraphics({g});
  page->actionManager->addAction(del);
  del->async();
  // Compared with a local end, both the undo and redo status update and the message to the peers
  // are absent.
  EXPECT_THAT(painter->types(), ElementsAre(TRNDrawerMessageType::delete_end,
                                            TRNDrawerMessageType::update_clear_item_status));
  EXPECT_TRUE(inHistory(del));
}

TEST_F(FActionDeleteTest, PageWithoutPainterGetsNoMessageButStateMoves) {
  page->setPainter(nullptr);
  auto del = makeDelete({addBox(0, 0, 4)});
  del->end();
  EXPECT_EQ(del->state, FAction::kStateEnded);
  // The fixture still holds the recorder after the page has dropped it, so an empty list shows
  // that nothing reached it.
  EXPECT_THAT(painter->messages, IsEmpty());
}

}  // namespace
