/*
 * Drives an action history through adds, undos, redos and removals and compares the lists,
 * results, hook calls and painter messages left behind. The table-driven part replays its steps on
 * a fresh page, checking undo and redo results as they come and the lists and logs after the last
 * step. Plain undo and redo, status reports and the clear check depend on the global local user,
 * so that is set before they run. The closing tests follow deletions from creation to end(), which
 * settles whether they stay and when the redo list goes.
 */
#include "action/f_action_manager.h"

#include <gmock/gmock.h>

#include <map>

#include "action/f_action_app_generator.h"
#include "action/f_action_delete.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "message/trn_drawer_message_type.h"
#include "model/utils.h"
#include "page/interface/f_action_listener.h"
#include "tests/page/page_test_support.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace pagetest;

namespace {

// Records what the history reports, one line per call.
class RecordingActionListener : public FActionListener {
 public:
  void onUndoActionChanged(const FPagePtr& page, bool enabled) override {
    calls.push_back(std::string("undo:") + (enabled ? "true" : "false"));
    pages.push_back(page);
  }
  void onRedoActionChanged(const FPagePtr& page, bool enabled) override {
    calls.push_back(std::string("redo:") + (enabled ? "true" : "false"));
    pages.push_back(page);
  }
  void onClearStatusChanged(const FPagePtr& page, bool enabled) override {
    calls.push_back(std::string("clear:") + (enabled ? "true" : "false"));
    pages.push_back(page);
  }
  void onSendAction2Remote(const FPagePtr& page, const FActionPtr& action,
                           int64_t timestamp) override {
    calls.push_back("send:" + action->id.value_or(""));
    pages.push_back(page);
    lastTimestamp = timestamp;
  }
  std::vector<std::string> calls;
  // Grows by one with each recorded call, but tests that clear calls leave this alone, so the
  // indexes of the two lists stop matching after a clear.
  std::vector<FPagePtr> pages;
  int64_t lastTimestamp = 0;
};

// The local user is "A" (number 100); "B" is number 200; "E" is filed under the empty number.
const std::map<char, std::string> kNumbers = {{'a', "100"}, {'b', "200"}, {'e', ""}};

enum class Op { Add, Undo, Redo, UndoById, RedoById, UndoWithUser, RedoWithUser, Local, Remove };

// success and resultId are compared for the undo and redo operations; Add, Local and Remove return
// nothing to compare, so their values there have no effect.
struct HistoryStep {
  Op op;
  std::string arg;   // action name, or user number for Local
  std::string user;  // for UndoWithUser / RedoWithUser
  bool success = true;
  std::optional<std::string> resultId;
};

struct HistoryCase {
  const char* name;
  std::vector<HistoryStep> steps;
  // Per user number: undo list then redo list, as "u:a1 a2|r:a3".
  std::map<std::string, std::string> lists;
  // Undo and redo hooks in the order they ran on the actions, such as "undo:a2". A refused step
  // must leave no entry here.
  std::vector<std::string> hookLog;
  // Ids of the actions each update_graphic message carried, message by message.
  std::vector<std::vector<std::string>> released;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

HistoryStep add(const std::string& name) { return {Op::Add, name, "", true, std::nullopt}; }
// The expected success follows from the id: undo("a2") expects success with that id,
// undo(std::nullopt) expects failure with no id at all.
HistoryStep undo(std::optional<std::string> id) { return {Op::Undo, "", "", id.has_value(), id}; }
HistoryStep redo(std::optional<std::string> id) { return {Op::Redo, "", "", id.has_value(), id}; }
// Unlike plain undo, a lookup by id reports the requested id even when it fails, so success has to
// be passed separately.
HistoryStep undoById(const std::string& id, bool ok) { return {Op::UndoById, id, "", ok, id}; }
HistoryStep redoById(const std::string& id, bool ok) { return {Op::RedoById, id, "", ok, id}; }
// Takes the user first, like undoActionWithUserId, but stores the id in arg and the user in its
// own field.
HistoryStep undoWith(const std::string& user, const std::string& id, bool ok) {
  return {Op::UndoWithUser, id, user, ok, id};
}
HistoryStep redoWith(const std::string& user, const std::string& id, bool ok) {
  return {Op::RedoWithUser, id, user, ok, id};
}
HistoryStep local(const std::string& number) { return {Op::Local, number, "", true, std::nullopt}; }
HistoryStep removeAct(const std::string& name) {
  return {Op::Remove, name, "", true, std::nullopt};
}

// Two results are easy to misread. Redo appends to the end of the undo list instead of restoring
// the old place: with b1 b2, undoing and redoing b1 gives b2 b1. Dropping a redo list sends one
// message for the whole list: a2 and then a1 are undone, and adding a3 releases a1 a2 together,
// the reverse of the undo order. An id waiting in the redo list still counts as taken, so adding
// a1 again after its undo changes nothing.
const HistoryCase kHistoryCases[] = {
    {"UndoUndoRedoLeavesFirstUndoneInRedo",
     {add("a1"), add("a2"), undo("a2"), undo("a1"), redo("a1")},
     {{"100", "u:a1|r:a2"}},
     {"undo:a2", "undo:a1", "redo:a1"},
     {}},
    {"PlainUndoAndRedoFailWithoutIdWhenNothingToDo",
     {undo(std::nullopt), redo(std::nullopt), add("b1"), undo(std::nullopt), add("a1"),
      redo(std::nullopt)},
     {{"100", "u:a1|r:"}, {"200", "u:b1|r:"}},
     {},
     {}},
    {"LocalUndoSkipsOtherUsersNewerAction",
     {add("a1"), add("b1"), undo("a1"), undo(std::nullopt)},
     {{"100", "u:|r:a1"}, {"200", "u:b1|r:"}},
     {"undo:a1"},
     {}},
    {"NewActionDropsRedoListInItsOrder",
     {add("a1"), add("a2"), undo("a2"), undo("a1"), add("a3")},
     {{"100", "u:a3|r:"}},
     {"undo:a2", "undo:a1"},
     {{"a1", "a2"}}},
    {"OtherUsersActionKeepsMyRedoList",
     {add("a1"), undo("a1"), add("b1")},
     {{"100", "u:|r:a1"}, {"200", "u:b1|r:"}},
     {"undo:a1"},
     {}},
    {"UndoByIdFromTheMiddle",
     {add("a1"), add("a2"), add("a3"), undoById("a2", true)},
     {{"100", "u:a1 a3|r:a2"}},
     {"undo:a2"},
     {}},
    {"ByIdReachesAnyUsersQueue",
     {add("a1"), add("b1"), add("b2"), undoById("b1", true), redoById("b1", true)},
     {{"100", "u:a1|r:"}, {"200", "u:b2 b1|r:"}},
     {"undo:b1", "redo:b1"},
     {}},
    {"ByIdOfUnknownIdFailsWithThatId",
     {add("a1"), undoById("zz", false), redoById("a1", false)},
     {{"100", "u:a1|r:"}},
     {},
     {}},
    {"EmptyUserNumberRefusedByUndoSearchedByRedo",
     {local(""), add("e1"), add("e2"), undo("e2"), undoWith("", "e1", false), undoById("e1", false),
      redoWith("", "e2", true), undo("e2"), redoById("e2", true)},
     {{"", "u:e1 e2|r:"}},
     {"undo:e2", "redo:e2", "undo:e2", "redo:e2"},
     {}},
    {"UndoWithUserIdOnlySearchesThatUser",
     {add("a1"), add("b1"), undoWith("200", "a1", false), undoWith("100", "a1", true),
      redoWith("200", "a1", false), redoWith("100", "a1", true)},
     {{"100", "u:a1|r:"}, {"200", "u:b1|r:"}},
     {"undo:a1", "redo:a1"},
     {}},
    {"DuplicateIdIsSkippedAndKeepsRedoList",
     {add("a1"), undo("a1"), add("a1")},
     {{"100", "u:|r:a1"}},
     {"undo:a1"},
     {}},
    {"RemovedActionLeavesEitherListAndItsId",
     {add("a1"), add("a2"), undo("a2"), removeAct("a2"), removeAct("a1"), add("a1")},
     {{"100", "u:a1|r:"}},
     {"undo:a2"},
     {}},
};

class HistorySequenceTest : public WbTest, public ::testing::WithParamInterface<HistoryCase> {};

std::string listsOf(const FActionManager& m, const std::string& user) {
  const FUserActionQueue* q = m.queueOf(user);
  // Keeps a user who never got a queue apart from one whose lists are both empty, which reads
  // "u:|r:".
  if (!q) return "<no queue>";
  auto join = [](const std::vector<FActionPtr>& list) {
    std::string s;
    for (const auto& a : list) s += (s.empty() ? "" : " ") + a->id.value_or("");
    return s;
  };
  return "u:" + join(q->undoList) + "|r:" + join(q->redoList);
}

TEST_P(HistorySequenceTest, EndsWithExpectedListsAndResults) {
  const HistoryCase& c = GetParam();
  auto page = std::make_shared<FPage>();
  // Dropped redo lists are announced through the painter, so it must be attached before the first
  // step for the released messages to be seen.
  auto painter = std::make_shared<RecordingDrawRequester>();
  page->setPainter(painter);
  FActionManager& m = *page->actionManager;
  // Plain undo and redo act on this user's queue; a Local step replaces it in the middle of a
  // sequence.
  GlobalDataManager::instance().userInfo = makeUser("100");
  std::vector<std::string> log;
  // Keeps the created objects by name so that a Remove step can hand back the same action that was
  // added.
  std::map<std::string, FActionPtr> made;

  for (size_t i = 0; i < c.steps.size(); ++i) {
    const HistoryStep& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // The outer optional says whether the step gave a result to check. The inner one is the
    // reported action id, which may be missing when there was nothing to undo.
    std::optional<std::pair<bool, std::optional<std::string>>> result;
    switch (s.op) {
      case Op::Add: {
        // The first letter of the name picks the author: "b1" belongs to number 200. A letter
        // missing from kNumbers makes at() throw, so a new author needs an entry there. The log
        // pointer lets the action's hooks write down their calls.
        auto a = makeAction(page, s.arg, makeUser(kNumbers.at(s.arg[0])), &log);
        made[s.arg] = a;
        m.addAction(a);
        break;
      }
      case Op::Remove:
        m.removeAction(made.at(s.arg));
        break;
      case Op::Local:
        GlobalDataManager::instance().userInfo = makeUser(s.arg);
        break;
      case Op::Undo: {
        const auto r = m.undoAction();
        result = {r.success, r.actionId};
        break;
      }
      case Op::Redo: {
        const auto r = m.redoAction();
        result = {r.success, r.actionId};
        break;
      }
      case Op::UndoById: {
        const auto r = m.undoActionById(s.arg);
        result = {r.success, r.actionId};
        break;
      }
      case Op::RedoById: {
        const auto r = m.redoActionById(s.arg);
        result = {r.success, r.actionId};
        break;
      }
      case Op::UndoWithUser: {
        const auto r = m.undoActionWithUserId(s.user, s.arg);
        result = {r.success, r.actionId};
        break;
      }
      case Op::RedoWithUser: {
        const auto r = m.redoActionWithUserId(s.user, s.arg);
        result = {r.success, r.actionId};
        break;
      }
    }
    if (result) {
      EXPECT_EQ(result->first, s.success);
      EXPECT_EQ(result->second, s.resultId);
    }
  }

  // Compared after the last step, and for the users named in the case, so a queue the case does
  // not mention goes unchecked.
  for (const auto& [user, expected] : c.lists) EXPECT_EQ(listsOf(m, user), expected) << user;
  EXPECT_EQ(log, c.hookLog);
  std::vector<std::vector<std::string>> released;
  // Gathers one id list per message. A case with an empty released list therefore also proves that
  // no update_graphic message was posted.
  for (const auto& msg : painter->simpleOfType(TRNDrawerMessageType::update_graphic)) {
    const auto map = msg->getMap();
    // The map is dereferenced below, so a missing one has to end the test here instead of being
    // recorded as a plain failure.
    ASSERT_TRUE(map);
    released.push_back(idsOf(drawerMapActions(*map, "actions")));
    EXPECT_EQ(drawerMapPage(*map, "p"), page);
  }
  EXPECT_EQ(released, c.released);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Sequences, HistorySequenceTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FActionManagerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // The page comes with its own history, so the listener can be attached straight away. No
    // painter is set here; tests that look at messages add one.
    page = std::make_shared<FPage>();
    page->actionManager->delegate = &listener;
    GlobalDataManager::instance().userInfo = makeUser("100", FRoleType::owner);
  }
  FActionManager& history() { return *page->actionManager; }
  FPagePtr page;
  RecordingActionListener listener;
};

TEST_F(FActionManagerTest, RedoListDroppedWithoutPainterPostsNothing) {
  auto a1 = makeAction(page, "a1", makeUser("100"));
  auto a2 = makeAction(page, "a2", makeUser("100"));
  history().addAction(a1);
  history().addAction(a2);
  history().undoAction();
  history().undoAction();
  // Both undone actions leave the redo list although there is no painter to tell about it: the
  // cleanup must not depend on one.
  history().addAction(makeAction(page, "a3", makeUser("100")));
  EXPECT_THAT(idsOf(history().queueOf("100")->redoList), IsEmpty());
  EXPECT_THAT(idsOf(history().queueOf("100")->undoList), ElementsAre("a3"));
}

TEST_F(FActionManagerTest, ActionWithoutAuthorIsIgnored) {
  // Without an author there is no queue to file the action under. Adding and removing must both
  // cope with that, and the empty user order shows that no queue was made on the way.
  auto a = makeAction(page, "x", nullptr);
  history().addAction(a);
  history().removeAction(a);
  EXPECT_THAT(history().getActions(), IsEmpty());
  EXPECT_THAT(history().userOrder(), IsEmpty());
}

TEST_F(FActionManagerTest, LimitDropsOldestAction) {
  // A separate history with a limit of 2, independent of the one the page owns. The third add
  // pushes out the oldest: a1 a2 becomes a2 a3.
  FActionManager small(page.get(), 2);
  for (const char* id : {"a1", "a2", "a3"}) small.addAction(makeAction(page, id, makeUser("100")));
  EXPECT_THAT(idsOf(small.queueOf("100")->undoList), ElementsAre("a2", "a3"));
}

TEST_F(FActionManagerTest, GetActionsListsUndoListsThenRedoListsInAuthorOrder) {
  // b1 comes first so that user 200 gets the first queue. The expected order then follows the
  // first appearance of the authors, not their numbers or who is local.
  for (const char* id : {"b1", "a1", "a2", "b2"}) {
    history().addAction(makeAction(page, id, makeUser(id[0] == 'a' ? "100" : "200")));
  }
  history().undoAction();                       // a2 to A's redo list
  history().undoActionWithUserId("200", "b2");  // b2 to B's redo list
  EXPECT_THAT(idsOf(history().getActions()), ElementsAre("b1", "a1", "b2", "a2"));
  EXPECT_THAT(history().userOrder(), ElementsAre("200", "100"));
}

TEST_F(FActionManagerTest, GetActionByIdSearchesEarlierUsersRedoListBeforeLaterUsersUndoList) {
  auto early = makeAction(page, "same", makeUser("200"));
  auto late = makeAction(page, "same", makeUser("100"));
  history().addAction(early);
  // Moves the first action to its author's redo list before the second arrives with the same id.
  // The lookup must still return the first, although it is undone.
  history().undoActionWithUserId("200", "same");
  history().addAction(late);
  EXPECT_EQ(history().getActionById(std::string("same")), early);
  // A missing id is a valid question with the answer null, the same as an id that nobody has.
  EXPECT_EQ(history().getActionById(std::nullopt), nullptr);
  EXPECT_EQ(history().getActionById(std::string("nope")), nullptr);
}

TEST_F(FActionManagerTest, StatusDelegateReportsOnlyChanges) {
  history().updateActionStatus("100");
  EXPECT_THAT(listener.calls, IsEmpty()) << "nothing changed from the initial false flags";

  history().addAction(makeAction(page, "a1", makeUser("100")));
  history().updateActionStatus("100");
  // Redo was false and stays false, so just the undo flag is reported.
  EXPECT_THAT(listener.calls, ElementsAre("undo:true"));
  EXPECT_TRUE(page->canUndo);

  listener.calls.clear();
  history().updateActionStatus("100");
  // A change for somebody who is not the local user must not reach the delegate or disturb the
  // flags of the page.
  history().updateActionStatus("200");
  EXPECT_THAT(listener.calls, IsEmpty());

  history().undoAction();
  history().updateActionStatus("100");
  // The single undo empties one list and fills the other, so both flags flip, with undo reported
  // before redo.
  EXPECT_THAT(listener.calls, ElementsAre("undo:false", "redo:true"));
  EXPECT_FALSE(page->canUndo);
  EXPECT_TRUE(page->canRedo);
  EXPECT_EQ(listener.pages.front(), page);

  listener.calls.clear();
  // The forced update skips the comparison with the old flags: two calls with two flags each give
  // four entries.
  history().forceUpdateActionStatus();
  history().forceUpdateActionStatus();
  EXPECT_THAT(listener.calls, ElementsAre("undo:false", "redo:true", "undo:false", "redo:true"));
}

TEST_F(FActionManagerTest, StatusUpdateMakesTheLocalQueue) {
  // Nothing was added before, so the queue found below can only come from the status update
  // itself.
  history().updateActionStatus("100");
  EXPECT_NE(history().queueOf("100"), nullptr);
}

TEST_F(FActionManagerTest, StatusNeedsDelegateAndLocalUser) {
  history().addAction(makeAction(page, "a1", makeUser("100")));
  // With nobody local there is no queue to read the flags from, so both kinds of update must stay
  // silent.
  GlobalDataManager::instance().userInfo = nullptr;
  history().updateActionStatus("100");
  history().forceUpdateActionStatus();
  EXPECT_THAT(listener.calls, IsEmpty());

  GlobalDataManager::instance().userInfo = makeUser("100");
  history().delegate = nullptr;
  history().updateActionStatus("100");
  history().forceUpdateActionStatus();
  EXPECT_THAT(listener.calls, IsEmpty());
  // The page flag stays false too, although a1 is waiting in the undo list: without a delegate the
  // update stops before it touches the page.
  EXPECT_FALSE(page->canUndo);
}

TEST_F(FActionManagerTest, SendHandsActionToDelegateWithMillisecondTimestamp) {
  auto a = makeAction(page, "a1", makeUser("100"));
  // Bracketing the call with two clock readings checks the timestamp without knowing its exact
  // value, and would catch one given in seconds.
  const int64_t before = Utils::getCurrentTS();
  history().sendAction2Remote(a);
  const int64_t after = Utils::getCurrentTS();
  EXPECT_THAT(listener.calls, ElementsAre("send:a1"));
  EXPECT_EQ(listener.pages.front(), page);
  EXPECT_GE(listener.lastTimestamp, before);
  EXPECT_LE(listener.lastTimestamp, after);

  history().delegate = nullptr;
  history().sendAction2Remote(a);  // logs, sends nothing
  EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(FActionManagerTest, ClearAllEmptiesEverythingAndForgetsIds) {
  history().addAction(makeAction(page, "a1", makeUser("100")));
  history().addAction(makeAction(page, "b1", makeUser("200")));
  // Puts a1 into the redo list, so clearing has to empty both kinds of list and the queues of both
  // users.
  history().undoAction();
  history().clearAll();
  EXPECT_THAT(history().getActions(), IsEmpty());
  EXPECT_THAT(history().userOrder(), IsEmpty());
  // A known id is skipped on adding, so a1 getting in again proves that clearing dropped the ids
  // along with the lists.
  history().addAction(makeAction(page, "a1", makeUser("100")));
  EXPECT_THAT(idsOf(history().getActions()), ElementsAre("a1"));
}

// The clear check: who may clear what.
struct ManagerClearCase {
  const char* name;
  std::optional<FRoleType> localRole;  // none: no local user
  std::vector<std::string> shownAuthors;
  std::vector<std::string> hiddenAuthors;
  std::vector<std::string> labelAuthors;
  bool expected;
};

void PrintTo(const ManagerClearCase& c, std::ostream* os) { *os << c.name; }

// An owner may clear as soon as any author's ordinary graphic is shown; a participant needs a
// shown one of their own. Hidden graphics and name labels count for neither role. With authors 200
// and 100 shown, participant 100 may clear because of the second one.
const ManagerClearCase kManagerClearCases[] = {
    {"OwnerWithOthersGraphic", FRoleType::owner, {"200"}, {}, {}, true},
    {"ParticipantWithOthersGraphicOnly", FRoleType::participant, {"200"}, {}, {}, false},
    {"ParticipantWithOwnGraphic", FRoleType::participant, {"200", "100"}, {}, {}, true},
    {"OwnerWithHiddenGraphicsOnly", FRoleType::owner, {}, {"100", "200"}, {}, false},
    {"OwnerWithNameLabelsOnly", FRoleType::owner, {}, {}, {"100"}, false},
    {"ParticipantWithOwnHiddenAndLabel", FRoleType::participant, {}, {"100"}, {"100"}, false},
    {"EmptyPage", FRoleType::owner, {}, {}, {}, false},
    {"NoLocalUser", std::nullopt, {"100"}, {}, {}, false},
};

class ClearCheckTest : public WbTest, public ::testing::WithParamInterface<ManagerClearCase> {};

TEST_P(ClearCheckTest, ReportsWhetherLocalUserMayClear) {
  const ManagerClearCase& c = GetParam();
  auto page = std::make_shared<FPage>();
  RecordingActionListener listener;
  page->actionManager->delegate = &listener;
  GlobalDataManager::instance().userInfo =
      c.localRole ? makeUser("100", *c.localRole) : FUserInfoPtr();
  auto addBox = [&](const std::string& author, bool shown) {
    auto g = std::make_shared<BoxGraphic>(0, 0, 10);
    // The list size before adding gives g0, g1 and so on, which keeps the ids apart without a
    // counter.
    g->gid = "g" + std::to_string(page->graphicManager->mainList.size());
    g->userInfo = makeUser(author);
    g->shown = shown;
    page->graphicManager->addGraphic(g);
  };
  for (const auto& a : c.shownAuthors) addBox(a, true);
  for (const auto& a : c.hiddenAuthors) addBox(a, false);
  for (const auto& a : c.labelAuthors) {
    auto label = std::make_shared<FGraphicNameLabel>();
    label->gid = "label" + a;
    label->userInfo = makeUser(a);
    page->graphicManager->addGraphic(label);
  }

  page->actionManager->updateClearItemStatus();
  EXPECT_THAT(listener.calls, ElementsAre(c.expected ? "clear:true" : "clear:false"));
  // Reported every time, changed or not.
  page->actionManager->updateClearItemStatus();
  EXPECT_EQ(listener.calls.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Roles, ClearCheckTest, ::testing::ValuesIn(kManagerClearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FActionManagerTest, AddingDeletionRightAfterUndoKeepsRedoList) {
  auto painter = std::make_shared<RecordingDrawRequester>();
  page->setPainter(painter);
  history().addAction(makeAction(page, "a1", makeUser("100")));
  history().undoAction();
  // The generator adds the deletion to the history itself. An ordinary action would drop a1 from
  // the redo list at this point, but a deletion has not removed anything yet, so the list must
  // survive and no release may be posted.
  auto del = FActionAppGenerator::generateActionWithUserInfo(page, FActionType::action_delete,
                                                             makeUser("100"));
  ASSERT_TRUE(del);
  EXPECT_THAT(idsOf(history().queueOf("100")->redoList), ElementsAre("a1"));
  EXPECT_TRUE(painter->simpleOfType(TRNDrawerMessageType::update_graphic).empty());
}

TEST_F(FActionManagerTest, DeletionThatRetiresGraphicsNeverEntersHistory) {
  auto del = std::make_shared<FActionDelete>(page);
  del->id = "d1";
  del->userInfo = makeUser("100");
  // This flag is what keeps the deletion out: the empty deletions in the tests below leave it
  // alone and do get in.
  del->isDeleteGraphic = true;
  EXPECT_FALSE(history().isAdded2List(del));
  history().addAction(del);
  EXPECT_THAT(history().getActions(), IsEmpty());
}

// An empty deletion must not stay in the history, where every undo press would stop at it.
TEST_F(FActionManagerTest, EmptyDeletionLeavesHistoryAtEndSoUndoReachesRealAction) {
  history().addAction(makeAction(page, "a1", makeUser("100")));
  auto del = FActionAppGenerator::generateActionWithUserInfo(page, FActionType::action_delete,
                                                             makeUser("100"));
  ASSERT_TRUE(del);
  // Already two, because the generator filed the deletion before it was started.
  EXPECT_EQ(history().getActions().size(), 2u);
  del->start();
  del->doing();
  // No graphics were ever given to the deletion, so ending it takes it out of the history again.
  del->end();
  EXPECT_THAT(idsOf(history().getActions()), ElementsAre("a1"));
  const auto r = history().undoAction();
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.actionId, std::optional<std::string>("a1"));
}

// One that got into the history unended (as a replayed history may leave it) goes at the first
// undo that reaches it, instead of moving to the redo list and back for ever.
TEST_F(FActionManagerTest, EmptyDeletionReachedByUndoOrRedoIsGoneForGood) {
  history().addAction(makeAction(page, "a1", makeUser("100")));
  // Built by hand and never ended, so the removal done by end() does not happen and the empty
  // deletion stays on top of a1.
  auto del = std::make_shared<FActionDelete>(page);
  del->id = "d1";
  del->userInfo = makeUser("100");
  history().addAction(del);

  // The undo still reports d1 as its result, but the deletion is thrown away instead of moving to
  // the redo list. The next undo therefore reaches a1, and the redo after it finds a1 and not d1.
  EXPECT_EQ(history().undoAction().actionId, std::optional<std::string>("d1"));
  EXPECT_THAT(idsOf(history().getActions()), ElementsAre("a1"));
  EXPECT_EQ(history().undoAction().actionId, std::optional<std::string>("a1"));
  EXPECT_EQ(history().redoAction().actionId, std::optional<std::string>("a1"));

  history().addAction(del);  // its id was dropped with it
  // Undo by id takes a different way in and must discard the empty deletion just the same.
  history().undoActionById("d1");
  EXPECT_THAT(idsOf(history().getActions()), ElementsAre("a1"));
}

// Every peer drops its author's redo list when it reads a deletion or an erasure, whatever came
// before it: the author does so too when one commits, be it its newest action or not.
TEST_F(FActionManagerTest, ACommittingEditDropsItsAuthorsRedoListAsEveryPeerDoes) {
  auto graphic = std::make_shared<FGraphicNameLabel>();
  history().addAction(makeAction(page, "a1", makeUser("100")));
  history().undoAction();
  auto first = FActionAppGenerator::generateActionWithUserInfo(page, FActionType::action_delete,
                                                               makeUser("100"));
  // A second deletion is filed on top, so the first is no longer its author's newest action when
  // it ends.
  auto second = FActionAppGenerator::generateActionWithUserInfo(page, FActionType::action_delete,
                                                                makeUser("100"));
  ASSERT_TRUE(first && second);
  EXPECT_THAT(idsOf(history().queueOf("100")->redoList), ElementsAre("a1"));
  // Gives the first deletion something to delete, so that its end commits instead of withdrawing
  // it. The generator returns the base type, and the cast relies on action_delete producing an
  // FActionDelete.
  static_cast<FActionDelete&>(*first).setGraphics({graphic});
  first->start();
  first->doing();
  first->end();
  // The drop happens at end(), not when the deletions were filed: a1 was still redoable after both
  // had been added.
  EXPECT_THAT(idsOf(history().queueOf("100")->redoList), IsEmpty());
}

}  // namespace
