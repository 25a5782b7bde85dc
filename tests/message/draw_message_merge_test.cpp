// The merge rules of the draw messages, as the painter's queue applies them: a message posted
// while the last queued one still waits is asked about with that one's isSameMessage, and a match
// is folded in by the waiting message's type.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_draw_shapes.h"
#include "action/f_action_draw_text.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_rect_erasure.h"
#include "message/f_simple_drawer_msg.h"
#include "message/queue/f_simple_message_queue.h"
#include "message/trn_copy_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "message/trn_rect_erasure_msg.h"
#include "page/f_page.h"
#include "tests/action/plain_action.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

// Takes nothing: what waits stays in the queue for the test to read.
class IdleReader : public FMessageQueueReader {
 public:
  void onStart() override {}
  void onDoingMessage(const TRNDrawerMessagePtr&) override {}
};

// Only the object's address matters to the cases, which name pictures by pointer. The type and the
// empty bound are fillers that this file never reads.
class FakeGraphic : public FGraphic {
 public:
  int getType() const override { return 9; }
  void onDraw(QPainter&) override {}
  QRectF getBound() override { return {}; }
};

// The board objects the cases post about, with the names the expectations use.
struct Board {
  // Default member initialisers run in declaration order, so p1 has to stay above the actions that
  // are built with it. Moving the pages below the actions would hand those an empty pointer or
  // worse.
  FPagePtr p1 = std::make_shared<FPage>(), p2 = std::make_shared<FPage>(),
           p3 = std::make_shared<FPage>();
  FActionPtr a = std::make_shared<PlainAction>(p1), b = std::make_shared<PlainAction>(p1);
  FActionPtr c1 = std::make_shared<PlainAction>(p1), c2 = std::make_shared<PlainAction>(p1);
  std::shared_ptr<FActionDrawTrace> ta = std::make_shared<FActionDrawTrace>(p1),
                                    tb = std::make_shared<FActionDrawTrace>(p1);
  std::shared_ptr<FActionDrawLine> l1 = std::make_shared<FActionDrawLine>(p1),
                                   l2 = std::make_shared<FActionDrawLine>(p1);
  std::shared_ptr<FActionDrawArrowLine> r1 = std::make_shared<FActionDrawArrowLine>(p1);
  std::shared_ptr<FActionDrawText> x1 = std::make_shared<FActionDrawText>(p1),
                                   x2 = std::make_shared<FActionDrawText>(p1);
  std::shared_ptr<FActionRectErasure> e1 = std::make_shared<FActionRectErasure>(p1),
                                      e2 = std::make_shared<FActionRectErasure>(p1);
  FGraphicPtr g1 = std::make_shared<FakeGraphic>(), g2 = std::make_shared<FakeGraphic>();

  // The label is found by raw address, so a base pointer and a derived pointer to the same action
  // must hold the same address. An action class whose FAction part sat at an offset would print as
  // "?". A null pointer prints as "-", which keeps an absent payload apart from an unknown one.
  std::string name(const void* p) const {
    // The table is rebuilt on each call because its keys are the addresses of this board's
    // objects. Each case makes its own board, so a static table would keep the labels of a board
    // that is gone.
    const std::map<const void*, std::string> names = {
        {p1.get(), "P1"}, {p2.get(), "P2"}, {p3.get(), "P3"}, {a.get(), "A"},   {b.get(), "B"},
        {c1.get(), "C1"}, {c2.get(), "C2"}, {ta.get(), "TA"}, {tb.get(), "TB"}, {l1.get(), "L1"},
        {l2.get(), "L2"}, {r1.get(), "R1"}, {x1.get(), "X1"}, {x2.get(), "X2"}, {e1.get(), "E1"},
        {e2.get(), "E2"}, {g1.get(), "G1"}, {g2.get(), "G2"}};
    if (!p) return "-";
    const auto it = names.find(p);
    return it == names.end() ? "?" : it->second;
  }

  template <typename List>
  std::string names(const List& list) const {
    // An element's label is never empty, so an empty out means that no element has been written
    // yet and no comma is due. An empty list gives "[]", and TA followed by TB gives "[TA,TB]".
    std::string out;
    for (const auto& e : list) out += (out.empty() ? "" : ",") + name(e.get());
    return "[" + out + "]";
  }

  // A null pointer and an alternative that is not tested here both come out as "-", so a new kind
  // of value needs a line of its own before a case can tell it apart.
  std::string value(const FDrawerValue& v) const {
    if (auto* x = std::get_if<FActionPtr>(&v)) return name(x->get());
    if (auto* x = std::get_if<FPagePtr>(&v)) return name(x->get());
    if (auto* x = std::get_if<FDrawerActionList>(&v)) return names(*x);
    if (auto* x = std::get_if<FDrawerGraphicList>(&v)) return names(*x);
    return "-";
  }

  // Writes to out only when the cast succeeds, so a failed attempt leaves the caller's text alone.
  // The result tells the caller whether to go on trying other types.
  template <typename Msg>
  bool actionMsg(const TRNDrawerMessage& m, std::string& out) const {
    const auto* x = dynamic_cast<const Msg*>(&m);
    if (x) out = "(" + name(x->getData().action.get()) + ")";
    return x != nullptr;
  }

  // A queued message as "type" and its payload: (action or page), [list], {map}.
  std::string describe(const TRNDrawerMessage& m) const {
    // Stays "?" when no branch below recognises the message, so an unhandled type shows up as a
    // mismatch in the expected text.
    std::string payload = "?";
    if (auto* x = dynamic_cast<const TRNDrawerDrawTraceMsg*>(&m)) {
      payload = names(x->getData());
    } else if (auto* x = dynamic_cast<const TRNRectErasureMsg*>(&m)) {
      payload = "(" + name(x->getData().get()) + ")";
    } else if (auto* x = dynamic_cast<const FSimpleDrawerMsg*>(&m)) {
      // The payload kinds are tried in turn and the first one present decides the brackets. Page
      // changes and copies have no branch of their own: they arrive here as simple messages and
      // show their map or list, as in 229{new:P3,old:P1} and 58[C1,C2].
      if (auto map = x->getMap()) {
        // Drops the initial "?". Left in place, it would make the string look non-empty and put a
        // comma before the first entry.
        payload.clear();
        // Entries follow the map's own iteration order, and the page case expects that to put
        // "new" before "old".
        for (const auto& [k, v] : *map)
          payload += (payload.empty() ? "" : ",") + k + ":" + value(v);
        payload = "{" + payload + "}";
      } else if (auto list = x->getList()) {
        payload = names(*list);
      } else if (auto act = x->getAction()) {
        payload = "(" + name(act.get()) + ")";
      } else if (auto page = x->getPage()) {
        payload = "(" + name(page.get()) + ")";
      } else {
        // No payload at all, as with the bare status message that the table expects as 341().
        payload = "()";
      }
    } else {
      // The chain is used for its short circuit: the first type that matches fills the payload and
      // ends the attempts. The final value is of no interest.
      actionMsg<TRNDrawerSendActionMsg>(m, payload) ||
          actionMsg<TRNDrawerDrawLineMsg>(m, payload) ||
          actionMsg<TRNDrawerDrawArrowLineMsg>(m, payload) ||
          actionMsg<TRNDrawerDrawTextMsg>(m, payload);
    }
    // The message class is not part of the text. A plain 306 and a send 306 with the same action
    // both read 306(A), so the case that mixes them shows the difference by having two entries
    // instead of one.
    return std::to_string(m.type) + payload;
  }
};

// An empty result: the painter takes what waits.
using Post = std::function<TRNDrawerMessagePtr(const Board&)>;

// The table of cases is built before any board exists, so a post holds a pointer to member and
// resolves it against the board passed in when it runs. Two posts naming the same member thus
// yield two messages that share one payload object, which is what the merging of repeated statuses
// depends on.
Post simple(int type, FActionPtr Board::*action) {
  return [=](const Board& b) { return std::make_shared<FSimpleDrawerMsg>(type, b.*action); };
}
Post bare(int type) {
  return [=](const Board&) { return std::make_shared<FSimpleDrawerMsg>(type); };
}
Post trace(int type, std::shared_ptr<FActionDrawTrace> Board::*action) {
  return [=](const Board& b) { return std::make_shared<TRNDrawerDrawTraceMsg>(type, b.*action); };
}
Post page(FPagePtr Board::*from, FPagePtr Board::*to) {
  return
      [=](const Board& b) { return std::make_shared<TRNPageMsg>(T::fpage_change, b.*from, b.*to); };
}
Post copy(FActionPtr Board::*action) {
  return [=](const Board& b) { return std::make_shared<TRNCopyMsg>(T::copy_end, b.*action); };
}
Post send(FActionPtr Board::*action) {
  return [=](const Board& b) {
    return std::make_shared<TRNDrawerSendActionMsg>(T::send_remote_action,
                                                    TRNDrawerSendActionData{b.*action});
  };
}
// The message class must be written out, while the action class is deduced from the member
// pointer: shape<TRNDrawerDrawLineMsg>(76, &B::l1) takes A as FActionDrawLine.
template <typename Msg, typename A>
Post shape(int type, std::shared_ptr<A> Board::*action) {
  return [=](const Board& b) { return std::make_shared<Msg>(type, b.*action); };
}
Post eraser(int type, std::shared_ptr<FActionRectErasure> Board::*action) {
  return [=](const Board& b) { return std::make_shared<TRNRectErasureMsg>(type, b.*action); };
}
// A new map is made on every run of the post, so even the same picture posted twice would come in
// two separate payload objects.
Post pictures(FGraphicPtr Board::*g) {
  return [=](const Board& b) {
    return std::make_shared<FSimpleDrawerMsg>(
        T::drawpic, std::make_shared<FDrawerMap>(FDrawerMap{{"g", FDrawerGraphicList{b.*g}}}));
  };
}
// The null result is the signal the test loop reads as a request to start reading, not a message
// to be queued.
Post takeOne() {
  return [](const Board&) { return nullptr; };
}

// The posts run in order against one queue, and queued lists what must then be waiting, front to
// back, in the form that Board::describe writes.
struct MergeCase {
  const char* name;
  std::vector<Post> posts;
  std::vector<std::string> queued;
};

const std::vector<MergeCase>& mergeCases() {
  using B = Board;
  // Three folding rules look alike but differ. Type 7 collects strokes: TA, TB, TA becomes
  // [TA,TB], since the third finds TA already listed. Type 303 swallows the second message without
  // adding its stroke, so TA then TB leaves [TA]. A page change keeps the old page of the waiting
  // message and takes the new page of the later one, so P1 to P2 and P2 to P3 become old P1, new
  // P3.
  static const std::vector<MergeCase> cases = {
      {"the first message is always queued", {send(&B::a)}, {"306(A)"}},
      {"an empty queue does not compare with what the painter took",
       {simple(309, &B::a), takeOne(), simple(309, &B::a)},
       {"309(A)"}},
      {"a stroke's drawing messages collapse",
       {trace(7, &B::ta), trace(7, &B::ta), trace(7, &B::ta)},
       {"7[TA]"}},
      {"several strokes at once: each once",
       {trace(7, &B::ta), trace(7, &B::tb), trace(7, &B::ta)},
       {"7[TA,TB]"}},
      {"the end follows the drawing", {trace(7, &B::ta), trace(8, &B::ta)}, {"7[TA]", "8[TA]"}},
      {"phase messages are never merged",
       {trace(6, &B::ta), trace(6, &B::ta), trace(8, &B::ta), trace(8, &B::ta), trace(10, &B::ta),
        trace(10, &B::ta)},
       {"6[TA]", "6[TA]", "8[TA]", "8[TA]", "10[TA]", "10[TA]"}},
      {"label adds of strokes collapse", {trace(303, &B::ta), trace(303, &B::tb)}, {"303[TA]"}},
      {"page changes become one",
       {page(&B::p1, &B::p2), page(&B::p2, &B::p3)},
       {"229{new:P3,old:P1}"}},
      {"copies join", {copy(&B::c1), copy(&B::c2)}, {"58[C1,C2]"}},
      // A plain message matches only the same payload object, so pictures in two maps never meet.
      {"pictures of two maps", {pictures(&B::g1), pictures(&B::g2)}, {"61{g:[G1]}", "61{g:[G2]}"}},
      {"a repeated status with the same action",
       {simple(309, &B::a), simple(309, &B::a)},
       {"309(A)"}},
      {"statuses of two actions", {simple(309, &B::a), simple(309, &B::b)}, {"309(A)", "309(B)"}},
      {"only the tail is compared",
       {simple(308, &B::a), simple(309, &B::a), simple(308, &B::a)},
       {"308(A)", "309(A)", "308(A)"}},
      {"messages without payload", {bare(341), bare(341)}, {"341()"}},
      {"one line's doing messages collapse",
       {shape<TRNDrawerDrawLineMsg>(76, &B::l1), shape<TRNDrawerDrawLineMsg>(76, &B::l1)},
       {"76(L1)"}},
      {"another kind's doing is queued",
       {shape<TRNDrawerDrawArrowLineMsg>(88, &B::r1), shape<TRNDrawerDrawLineMsg>(76, &B::l1)},
       {"88(R1)", "76(L1)"}},
      // Dropping another action's message would lose its drawing: actions are compared.
      {"two lines' ends are both kept",
       {shape<TRNDrawerDrawLineMsg>(77, &B::l1), shape<TRNDrawerDrawLineMsg>(77, &B::l2)},
       {"77(L1)", "77(L2)"}},
      {"two lines' doing messages are both kept",
       {shape<TRNDrawerDrawLineMsg>(76, &B::l1), shape<TRNDrawerDrawLineMsg>(76, &B::l2)},
       {"76(L1)", "76(L2)"}},
      {"two texts are both kept",
       {shape<TRNDrawerDrawTextMsg>(249, &B::x1), shape<TRNDrawerDrawTextMsg>(249, &B::x2)},
       {"249(X1)", "249(X2)"}},
      {"two actions' sends are both kept", {send(&B::a), send(&B::b)}, {"306(A)", "306(B)"}},
      {"one action's send twice", {send(&B::a), send(&B::a)}, {"306(A)"}},
      {"a send is not a plain message of the same type",
       {simple(306, &B::a), send(&B::a)},
       {"306(A)", "306(A)"}},
      {"one eraser's doing collapses", {eraser(14, &B::e1), eraser(14, &B::e1)}, {"14(E1)"}},
      {"two erasers", {eraser(14, &B::e1), eraser(14, &B::e2)}, {"14(E1)", "14(E2)"}},
      {"an eraser's phases", {eraser(14, &B::e1), eraser(15, &B::e1)}, {"14(E1)", "15(E1)"}},
  };
  return cases;
}

class DrawMessageMergeTest : public WbTest {};

TEST_F(DrawMessageMergeTest, QueueOutcomes) {
  // The check at the end of each round is non-fatal, so a broken rule does not hide the outcome of
  // the cases after it.
  for (const auto& c : mergeCases()) {
    SCOPED_TRACE(c.name);
    Board board;
    // The queue keeps a pointer to the reader. Declared in this order, the queue is destroyed
    // first and never outlives what it points to.
    IdleReader reader;
    FSimpleMessageQueue queue(&reader);
    for (const auto& post : c.posts) {
      // Without a null post the queue is never started, so everything posted stays where the
      // merging left it. With one, the waiting messages are drained and the next post meets an
      // empty queue.
      if (auto m = post(board))
        queue.addToQueue(m);
      else
        queue.startReading();  // drains now; no event loop runs here to drain again
    }
    std::vector<std::string> got;
    for (const auto& m : queue.pending()) got.push_back(board.describe(*m));
    EXPECT_EQ(got, c.queued);
  }
}

// Asking a message for a payload of another kind gives null and does not throw, which lets callers
// probe one accessor after another.
TEST_F(DrawMessageMergeTest, PayloadAccessors) {
  Board board;
  const FSimpleDrawerMsg withAction(T::update_clear_item_status, board.a);
  EXPECT_EQ(withAction.getAction(), board.a);
  EXPECT_EQ(withAction.getActionAs<PlainAction>(), board.a);
  EXPECT_EQ(withAction.getPage(), nullptr);
  EXPECT_FALSE(withAction.isRemoteMode);

  // A change with no previous page is valid, and the missing page comes back as null.
  const TRNPageMsg change(T::fpage_change, nullptr, board.p2);
  EXPECT_EQ(change.getOldPage(), nullptr);
  EXPECT_EQ(change.getNewPage(), board.p2);

  const FSimpleDrawerMsg history(
      T::update_graphic, std::make_shared<FDrawerMap>(FDrawerMap{
                             {"actions", FDrawerActionList{board.a, board.b}}, {"p", board.p1}}));
  EXPECT_EQ(drawerMapActions(*history.getMap(), "actions"), (FDrawerActionList{board.a, board.b}));
  EXPECT_EQ(drawerMapPage(*history.getMap(), "p"), board.p1);
  // The key exists but holds a list of actions, so the page lookup must answer null for a wrong
  // kind of value too.
  EXPECT_EQ(drawerMapPage(*history.getMap(), "actions"), nullptr);
}

}  // namespace
