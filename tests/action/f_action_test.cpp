/*
 * Checks the life cycle that FAction gives its subclasses: which hook each call runs, which
 * messages reach the painter and in what order, and which state is left. A table of call sequences
 * runs against an action that logs its hooks, each on a page of its own. The later tests cover the
 * undo and redo markers, which carry only the id of another action: end announces the marker,
 * while async finds the target in the page's history and undoes or redoes it there.
 */
#include "action/f_action.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "action/f_action_manager.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_type.h"
#include "action/f_action_undo4_remote.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "page/f_page.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

// Logs every hook it runs; each UI-side hook also posts a message of its own, so the order of
// hook messages and status messages shows.
class RecordingAction : public FAction {
 public:
  using FAction::FAction;
  int getType() const override { return FActionType::action_drawline; }

  void onStart(const FActionData&) override { hook("onStart", T::drawline_start); }
  void onDoing(const FActionData&) override { hook("onDoing", T::drawline_doing); }
  void onEnd(const FActionData&) override { hook("onEnd", T::drawline_end); }
  void onUndo() override { hook("onUndo", T::drawline_undo); }
  void onRedo() override { hook("onRedo", T::drawline_redo); }
  void onInvalidate() override { hook("onInvalidate", T::drawline_invalidate); }
  // Posts nothing, unlike the other hooks, so a message seen during async comes from FAction
  // itself.
  void onAsync() override { log.push_back("onAsync"); }

  std::vector<std::string> log;

 private:
  void hook(const char* name, int code) {
    log.push_back(name);
    // shared_from_this needs an action that a shared_ptr already owns, so the tests create it with
    // make_shared.
    postDrawMessage(std::make_shared<FSimpleDrawerMsg>(code, shared_from_this()));
  }
};

// A message as its type code; "?" marks one that does not carry the action or has the remote flag.
std::vector<std::string> describeDraws(const RecordingDrawRequester& painter,
                                       const FActionPtr& action) {
  std::vector<std::string> out;
  for (const auto& m : painter.messages) {
    // The status and send messages keep their action in different places. For a message of neither
    // class this stays null, and the entry gets its mark.
    FActionPtr carried;
    if (auto s = std::dynamic_pointer_cast<FSimpleDrawerMsg>(m)) carried = s->getAction();
    if (auto s = std::dynamic_pointer_cast<TRNDrawerSendActionMsg>(m))
      carried = s->getData().action;
    const bool ok = carried == action && !m->isRemoteMode;
    out.push_back(std::to_string(m->type) + (ok ? "" : "?"));
  }
  return out;
}

// Has to return void because FAIL uses a plain return. An unknown name fails the test but leaves
// only this function, so the remaining calls of the case still run.
void run(FAction& a, const std::string& call) {
  if (call == "start")
    a.start(std::string("p"));
  else if (call == "doing")
    a.doing(std::string("q"));
  else if (call == "end")
    a.end();
  else if (call == "undo")
    a.undo();
  else if (call == "redo")
    a.redo();
  else if (call == "invalidate")
    a.invalidate();
  else if (call == "async")
    a.async();
  else
    FAIL() << "unknown call " << call;
}

// One sequence of calls with the hooks, messages and final state it must give; an empty state
// means none was ever set. State 2 is ended, and end does nothing while it holds. Undo leaves it
// at 2, so a later end is skipped, whereas redo sets 4, so a later end runs the hook and sends
// again. Doing sets 1 even after an end, and invalidate sets 5, after which invalidate is the only
// call that still has an effect.
struct LifecycleCase {
  const char* name;
  std::vector<std::string> calls;
  std::vector<std::string> hooks;
  std::vector<std::string> messages;
  std::optional<int> state;
  bool sendToPeers = true;
  bool painter = true;
};

// 75..80: the action's own start, doing, end, undo, redo, invalidate messages; 308, 309: the
// status pair; 306: the send message.
const LifecycleCase kLifecycle[] = {
    {"a stroke",
     {"start", "doing", "doing", "end"},
     {"onStart", "onDoing", "onDoing", "onEnd"},
     {"75", "76", "76", "77", "308", "309", "306"},
     2},
    {"end twice sends once", {"end", "end"}, {"onEnd"}, {"77", "308", "309", "306"}, 2},
    {"undo keeps the ended state",
     {"end", "undo", "end"},
     {"onEnd", "onUndo"},
     {"77", "308", "309", "306", "78", "308", "309"},
     2},
    {"redo then end sends again",
     {"end", "redo", "end"},
     {"onEnd", "onRedo", "onEnd"},
     {"77", "308", "309", "306", "79", "308", "309", "77", "308", "309", "306"},
     2},
    {"doing after end",
     {"end", "doing"},
     {"onEnd", "onDoing"},
     {"77", "308", "309", "306", "76"},
     1},
    {"only invalidate runs after invalidate",
     {"start", "invalidate", "start", "doing", "end", "undo", "redo", "async", "invalidate"},
     {"onStart", "onInvalidate", "onInvalidate"},
     {"75", "80", "308", "309", "80", "308", "309"},
     5},
    {"undo of an action never started", {"undo"}, {"onUndo"}, {"78", "308", "309"}, std::nullopt},
    {"async posts only the clear status", {"async"}, {"onAsync"}, {"308"}, std::nullopt},
    {"async keeps the state",
     {"end", "async"},
     {"onEnd", "onAsync"},
     {"77", "308", "309", "306", "308"},
     2},
    {"not sent to peers",
     {"start", "end"},
     {"onStart", "onEnd"},
     {"75", "77", "308", "309"},
     2,
     false},
    {"no painter: hooks and state only",
     {"start", "end", "redo"},
     {"onStart", "onEnd", "onRedo"},
     {},
     4,
     true,
     false},
};

class FActionLifecycleTest : public WbTest {};

TEST_F(FActionLifecycleTest, CallSequences) {
  for (const auto& c : kLifecycle) {
    SCOPED_TRACE(c.name);
    auto page = std::make_shared<FPage>();
    auto painter = std::make_shared<RecordingDrawRequester>();
    // Without this call the recorder is attached to nothing and stays empty, which is what the
    // case without a painter expects.
    if (c.painter) page->setPainter(painter);
    auto action = std::make_shared<RecordingAction>(page);
    action->isSend2Remote = c.sendToPeers;
    // Page, painter and action are new for each case, so no state or message carries over from the
    // one before.
    for (const auto& call : c.calls) run(*action, call);
    EXPECT_EQ(action->log, c.hooks);
    EXPECT_EQ(describeDraws(*painter, action), c.messages);
    EXPECT_EQ(action->state, c.state);
  }
}

// Actions outlive their page in messages and selections; a page that is gone gets nothing.
TEST_F(FActionLifecycleTest, PageGonePostsNothing) {
  auto painter = std::make_shared<RecordingDrawRequester>();
  auto page = std::make_shared<FPage>();
  page->setPainter(painter);
  auto action = std::make_shared<RecordingAction>(page);
  // Releases the test's own reference, so the page can go away while the action lives on.
  page.reset();
  action->end();
  // The state belongs to the action, so it still advances with no page to post to.
  EXPECT_EQ(action->state, FAction::kStateEnded);
  EXPECT_TRUE(painter->messages.empty());
}

// Places a logging action in the history under a known id. The markers hold no pointer to it, so
// an entry in its log shows that the lookup by id worked.
class FActionRemoteMarkerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page->setPainter(painter);
    target->id = "p_1_a_1_ABC_1700000000.0";
    target->userInfo = std::make_shared<FUserInfo>("200", FRoleType::participant, "peer");
    page->actionManager->addAction(target);
  }

  // Members are initialised in the order of declaration, and target is built from page, so page
  // has to come first.
  FPagePtr page = std::make_shared<FPage>();
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  std::shared_ptr<RecordingAction> target = std::make_shared<RecordingAction>(page);
};

TEST_F(FActionRemoteMarkerTest, TypesAndSending) {
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  auto redo = std::make_shared<FActionRedo4Remote>(page);
  EXPECT_EQ(undo->getType(), 61);
  EXPECT_EQ(redo->getType(), 62);
  EXPECT_TRUE(undo->isSend2Remote);
  // An action built directly, without the generator, starts with no id.
  EXPECT_FALSE(undo->id.has_value());
  undo->undoActionId = target->id;
  undo->end();
  // The marker has no hook message of its own, so end posts just the status pair and then the send
  // message.
  EXPECT_EQ(painter->types(), (std::vector<int>{308, 309, 306}));
  EXPECT_EQ(undo->state, FAction::kStateEnded);
  EXPECT_TRUE(target->log.empty());  // the local side undid already; end does not undo again
}

TEST_F(FActionRemoteMarkerTest, AsyncUndoesThenRedoesTheTargetById) {
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  undo->undoActionId = target->id;
  undo->async();
  EXPECT_EQ(target->log, (std::vector<std::string>{"onUndo"}));
  // The marker's own message: only the clear status.
  EXPECT_EQ(describeDraws(*painter, undo).back(), "308");
  EXPECT_FALSE(undo->state.has_value());

  // A repeat finds the target no longer undoable.
  undo->async();
  EXPECT_EQ(target->log.size(), 1u);

  auto redo = std::make_shared<FActionRedo4Remote>(page);
  redo->redoActionId = target->id;
  redo->async();
  // The undo before it is what makes this redo possible: the same id is now found among the undone
  // actions.
  EXPECT_EQ(target->log, (std::vector<std::string>{"onUndo", "onRedo"}));
  EXPECT_EQ(target->state, FAction::kStateRedone);
}

// undoActionId is never set here. The target's id changes after it has joined the history, so the
// match is made on the id the action carries at the time of the call.
TEST_F(FActionRemoteMarkerTest, AbsentTargetAsksForTheEmptyId) {
  target->id = "";
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  undo->async();
  EXPECT_EQ(target->log, (std::vector<std::string>{"onUndo"}));
}

// Two separate guards: first a page that has lost its history, then a marker that never had a
// page. The second has no target to watch, so its unset state is checked instead.
TEST_F(FActionRemoteMarkerTest, NoHistoryOrNoPageDoesNothing) {
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  undo->undoActionId = target->id;
  page->actionManager.reset();
  undo->async();
  EXPECT_TRUE(target->log.empty());

  auto orphan = std::make_shared<FActionRedo4Remote>(std::shared_ptr<FPage>());
  orphan->redoActionId = "x";
  orphan->async();  // no page: nothing, and nothing to post to
  EXPECT_FALSE(orphan->state.has_value());
}

TEST_F(FActionRemoteMarkerTest, InvalidatedMarkerDoesNotReplay) {
  auto undo = std::make_shared<FActionUndo4Remote>(page);
  undo->undoActionId = target->id;
  undo->invalidate();
  // Invalidate posts messages too. Clearing them makes the empty list below a statement about
  // async alone.
  painter->clear();
  undo->async();
  EXPECT_TRUE(target->log.empty());
  EXPECT_TRUE(painter->messages.empty());
}

}  // namespace
