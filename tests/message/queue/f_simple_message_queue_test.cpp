/*
 * Drives the message queue through a recording reader and checks what waits, what is handled and
 * in which order. Posts are written as short strings such as "page AB", which the fixture turns
 * into messages over its named actions, strokes and pages, and describe turns messages back into
 * text for comparison. startReading handles what is already queued before it returns, while later
 * posts need the Qt event loop, which the tests run with qWait or processEvents. The reader
 * belongs to the fixture and each queue is local to a test body, so the queue is gone before the
 * reader it points to.
 */
#include "message/queue/f_simple_message_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <map>
#include <stdexcept>

#include "action/f_action.h"
#include "action/f_action_draw_trace.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_copy_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "page/f_page.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

// Carries a name so that describe can tell which action a message holds.
class NamedAction : public FAction {
 public:
  NamedAction(std::string n) : FAction(nullptr), name(std::move(n)) {}
  int getType() const override { return 0; }
  std::string name;
};

class RecordingReader : public FMessageQueueReader {
 public:
  void onStart() override { ++starts; }
  void onDoingMessage(const TRNDrawerMessagePtr& message) override {
    // Recorded before the callback runs, so a message whose handler throws still counts as
    // handled.
    handled.push_back(message);
    // Most tests set no callback, and calling an empty std::function would throw.
    if (onMessage) onMessage(message);
  }
  int starts = 0;
  std::vector<TRNDrawerMessagePtr> handled;
  std::function<void(const TRNDrawerMessagePtr&)> onMessage;
};

// A readable form of one queued message: "code:payload".
std::string describe(const TRNDrawerMessage& m) {
  // Yields "-" both for a null action and for one that is not a NamedAction.
  const auto actionName = [](const std::shared_ptr<FAction>& a) {
    const auto n = std::dynamic_pointer_cast<NamedAction>(a);
    return n ? n->name : std::string("-");
  };
  std::string out = std::to_string(m.type) + ":";
  // Page changes and copies are also simple messages, so they must be tested before that broader
  // cast, whose branch does not look at their map or list.
  if (const auto* page = dynamic_cast<const TRNPageMsg*>(&m)) {
    const auto o = page->getOldPage();
    const auto n = page->getNewPage();
    return out + (o ? o->id : "-") + ">" + (n ? n->id : "-");
  }
  if (const auto* copy = dynamic_cast<const TRNCopyMsg*>(&m)) {
    // Names are joined without a separator, which stays readable because the fixture's names are
    // one letter long: copies of A and B print as "AB".
    for (const auto& a : *copy->getList()) out += actionName(a);
    return out;
  }
  if (const auto* simple = dynamic_cast<const FSimpleDrawerMsg*>(&m)) {
    if (const auto a = simple->getAction()) return out + actionName(a);
    if (const auto p = simple->getPage()) return out + p->id;
    return out + "-";
  }
  if (const auto* trace = dynamic_cast<const TRNDrawerDrawTraceMsg*>(&m)) {
    for (const auto& a : trace->traces) out += a->id.value_or("?");
    return out;
  }
  if (const auto* send = dynamic_cast<const TRNDrawerSendActionMsg*>(&m)) {
    return out + actionName(send->data.action);
  }
  return out + "?";
}

class MessageQueueTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // Names must stay single characters, because make reads one character of the post for each
    // payload.
    for (const char* n : {"A", "B", "C"}) {
      actions[n] = std::make_shared<NamedAction>(n);
      traces[n] = std::make_shared<FActionDrawTrace>(nullptr);
      traces[n]->id = n;
      pages[n] = std::make_shared<FPage>();
      pages[n]->id = n;
    }
  }

  // One post of a sequence: kind, then the payload names it uses.
  TRNDrawerMessagePtr make(const std::string& post) {
    // Without a space, find returns npos and the whole string becomes the kind. "page AB" splits
    // into "page" and "AB", so page(0) is A and page(1) is B.
    const std::string kind = post.substr(0, post.find(' '));
    // For a post without arguments, such as "cancel", the start position would lie beyond the end
    // of the string and substr would throw.
    const std::string args = post.size() > kind.size() ? post.substr(kind.size() + 1) : "";
    // Both at calls throw on a missing argument or an unknown name, whereas operator[] on the map
    // would quietly add a null action.
    const auto act = [&](size_t i) { return actions.at(std::string(1, args.at(i))); };
    const auto page = [&](size_t i) { return pages.at(std::string(1, args.at(i))); };
    const auto trace = [&](int type) {
      return std::make_shared<TRNDrawerDrawTraceMsg>(type, traces.at(std::string(1, args.at(0))));
    };
    if (kind == "drawing") return trace(T::drawtrace_drawing);
    if (kind == "traceend") return trace(T::drawtrace_end);
    if (kind == "tracestart") return trace(T::drawtrace_start);
    if (kind == "traceundo") return trace(T::drawtrace_undo);
    if (kind == "label") return trace(T::drawtrace_namelabel_add);
    if (kind == "clear")
      return std::make_shared<FSimpleDrawerMsg>(T::update_clear_item_status, act(0));
    if (kind == "undoredo")
      return std::make_shared<FSimpleDrawerMsg>(T::update_undo_redo_item_status, act(0));
    if (kind == "cancel") return std::make_shared<FSimpleDrawerMsg>(T::cancel_select_status);
    if (kind == "redraw") return std::make_shared<FSimpleDrawerMsg>(T::redraw, page(0));
    if (kind == "page") return std::make_shared<TRNPageMsg>(T::fpage_change, page(0), page(1));
    if (kind == "copy") return std::make_shared<TRNCopyMsg>(T::copy_end, act(0));
    if (kind == "send")
      return std::make_shared<TRNDrawerSendActionMsg>(T::send_remote_action, act(0));
    // The fatal gtest macros need a function returning void, so the failure is only recorded here
    // and a null message is returned.
    ADD_FAILURE() << "unknown post " << post;
    return nullptr;
  }

  std::vector<std::string> waiting(const FSimpleMessageQueue& q) const {
    std::vector<std::string> out;
    for (const auto& m : q.pending()) out.push_back(describe(*m));
    return out;
  }

  std::map<std::string, std::shared_ptr<NamedAction>> actions;
  std::map<std::string, FActionDrawTracePtr> traces;
  std::map<std::string, FPagePtr> pages;
  RecordingReader reader;
};

TEST_F(MessageQueueTest, EmptyQueueAlwaysTakesTheMessage) {
  FSimpleMessageQueue q(&reader);
  q.startReading();
  q.addToQueue(make("undoredo A"));
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  ASSERT_EQ(reader.handled.size(), 1u);
  // The same message again: the first one is no longer waiting, so this one is queued too.
  q.addToQueue(make("undoredo A"));
  // Once reading has started, a post still waits for the event loop; it is not handled inside
  // addToQueue.
  EXPECT_EQ(q.pending().size(), 1u);
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  EXPECT_EQ(reader.handled.size(), 2u);
}

// The handler's two posts go behind "copy B", which was already waiting, and the running pass
// picks them up before startReading returns.
TEST_F(MessageQueueTest, MessagesPostedWhileHandlingJoinTheSamePass) {
  FSimpleMessageQueue q(&reader);
  std::vector<std::string> order;
  reader.onMessage = [&](const TRNDrawerMessagePtr& m) {
    order.push_back(describe(*m));
    if (m->type == T::redraw) {
      q.addToQueue(make("clear A"));
      q.addToQueue(make("undoredo A"));
    }
  };
  q.addToQueue(make("redraw A"));
  q.addToQueue(make("copy B"));
  q.startReading();  // the first pass runs at once
  const std::vector<std::string> expected = {
      std::to_string(T::redraw) + ":A", std::to_string(T::copy_end) + ":B",
      std::to_string(T::update_clear_item_status) + ":A",
      std::to_string(T::update_undo_redo_item_status) + ":A"};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(q.pending().empty());
}

// Nothing is handled inside addToQueue, so the second page change still finds the first one
// waiting. A to B and B to C reach the reader as a single A to C.
TEST_F(MessageQueueTest, PostsDuringTheWaitAreHandledAfterIt) {
  FSimpleMessageQueue q(&reader);
  q.startReading();
  q.addToQueue(make("page AB"));
  q.addToQueue(make("page BC"));
  EXPECT_TRUE(reader.handled.empty());
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  ASSERT_EQ(reader.handled.size(), 1u);
  EXPECT_EQ(describe(*reader.handled[0]), std::to_string(T::fpage_change) + ":A>C");
}

// An exception from the reader is contained by the queue, which goes on with the next message in
// the same pass and still wakes for later posts.
TEST_F(MessageQueueTest, FailingHandlerEndsOnlyItsOwnMessage) {
  FSimpleMessageQueue q(&reader);
  reader.onMessage = [](const TRNDrawerMessagePtr& m) {
    if (m->type == T::redraw) throw std::runtime_error("broken page");
  };
  q.addToQueue(make("redraw A"));
  q.addToQueue(make("clear A"));
  q.startReading();
  // Fatal on purpose, since the next line indexes the second element.
  ASSERT_EQ(reader.handled.size(), 2u);
  EXPECT_EQ(reader.handled[1]->type, T::update_clear_item_status);
  // The loop is still alive.
  q.addToQueue(make("cancel"));
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  EXPECT_EQ(reader.handled.size(), 3u);
}

TEST_F(MessageQueueTest, StartReadingOnce) {
  FSimpleMessageQueue q(&reader);
  EXPECT_FALSE(q.isRunning());
  q.startReading();
  q.startReading();
  EXPECT_TRUE(q.isRunning());
  EXPECT_EQ(reader.starts, 1);
}

}  // namespace

namespace {

// The wake flag follows the work: clear after starting on an empty queue, set by a post, and clear
// again once the messages are handled. A single processEvents is enough to deliver them.
TEST_F(MessageQueueTest, PostWakesTheLoopAndAnIdleQueueRunsNoTimer) {
  FSimpleMessageQueue q(&reader);
  q.startReading();
  EXPECT_FALSE(q.isWakeScheduled());
  q.addToQueue(make("page AB"));
  EXPECT_TRUE(q.isWakeScheduled());
  // Posted before the loop runs: still merged at the tail.
  q.addToQueue(make("page BC"));
  QCoreApplication::processEvents();
  ASSERT_EQ(reader.handled.size(), 1u);
  EXPECT_EQ(describe(*reader.handled[0]), std::to_string(T::fpage_change) + ":A>C");
  EXPECT_FALSE(q.isWakeScheduled());
  // Gives a repeating timer time to show itself; the flag must stay clear and the message must not
  // be handled twice.
  QTest::qWait(3 * FSimpleMessageQueue::kIdleWaitMs);
  EXPECT_FALSE(q.isWakeScheduled());
  EXPECT_EQ(reader.handled.size(), 1u);
}

}  // namespace
