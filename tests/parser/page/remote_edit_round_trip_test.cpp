// Every edit written by the remote saver and read back by the remote loader onto a second page
// that holds the same strokes: both pages must look the same, before and after an undo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "action/f_action_clear_all.h"
#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_manager.h"
#include "action/f_action_modify_graphic.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_transform_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_trace.h"
#include "model/utils.h"
#include "page/f_page_manager.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/test_support.h"

namespace {

// Makes a new object on each call, so the pages share no user object and an author has to be
// recognised by id.
const auto kBob = [] { return std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob"); };
const auto kAnn = [] { return std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann"); };

// Points are fractions of the drawer, so the same stroke can be built at any drawer size. The pen
// size of 4 is not a fraction.
FGraphicTracePtr stroke(const std::string& gid, const FUserInfoPtr& author, QColor colour,
                        double y) {
  auto t = std::make_shared<FGraphicTrace>();
  t->gid = gid;
  t->userInfo = author;
  t->setPenColor(colour);
  t->setPenSize(4);
  t->setPointList({PenPoint(0, {0.1, y}), PenPoint(0, {0.4, y + 0.05}), PenPoint(0, {0.6, y})});
  t->layerKind = FGraphic::kLayerCommitted;
  return t;
}

// The three strokes every page starts with: two of Bob's, one of Ann's; s1 and s2 cross.
void fill(const FPagePtr& page) {
  page->graphicManager->addGraphic(stroke("s1", kBob(), Qt::red, 0.2));
  page->graphicManager->addGraphic(stroke("s2", kBob(), Qt::blue, 0.22));
  page->graphicManager->addGraphic(stroke("s3", kAnn(), Qt::black, 0.6));
}

// What the page shows, in drawing order: id, props without the index, centre as a fraction of
// the drawer size.
std::vector<std::string> look(const FPagePtr& page) {
  // Uses the global drawer size in force at the call, so set the size that belongs to the page
  // before calling this.
  const auto& g = GlobalDataManager::instance();
  std::vector<std::string> out;
  for (const auto& graphic : page->graphicManager->mainList) {
    if (!graphic->shown) continue;
    Json props = graphic->getProps();
    // The stacking is already given by the position in the returned list, so the index is left out
    // and cannot report the same difference twice.
    props.erase("index");
    const QPointF c = graphic->getBound().center();
    // Rounding to thousandths of the drawer lets pages at different sizes be compared: the middle
    // of s1 gives about 350,225 at 1600 by 900 and at 800 by 450 alike.
    out.push_back(graphic->gid + " " + props.dump() +
                  QStringLiteral(" %1,%2")
                      .arg(std::round(c.x() / g.getDrawerWidth() * 1000))
                      .arg(std::round(c.y() / g.getDrawerHeight() * 1000))
                      .toStdString());
  }
  return out;
}

FGraphicPtr on(const FPagePtr& page, const std::string& gid) {
  return page->graphicManager->getGraphicById(gid);
}

struct EditKind {
  const char* name;
  // Makes the edit on the source page, applies it there as the painter would, and returns it.
  std::function<FActionPtr(const FPagePtr&)> edit;
  QSize readerDrawer;  // empty: the writer's size
};

// Bob is the author because the fixture makes Ann the local user, so the reader sees a peer's edit
// and files it in queue "200". The fixed id does no harm, as every edit gets fresh pages.
template <typename A>
std::shared_ptr<A> authored(const FPagePtr& page) {
  auto a = std::make_shared<A>(page);
  a->userInfo = kBob();
  a->id = "bob_edit";
  a->state = FAction::kStateEnded;
  return a;
}

// Prepares a modify without changing the page yet. The graphics are listed before onStart, and
// callers apply their change after it and hand the result to setToModifiedMap; keep that order for
// new kinds of modify.
std::shared_ptr<FActionModifyGraphic> modifyOf(const FPagePtr& page,
                                               std::vector<std::string> gids) {
  auto m = authored<FActionModifyGraphic>(page);
  for (const auto& id : gids) m->graphics->push_back(on(page, id));
  m->onStart({});
  return m;
}

// Each row makes its edit on a page from makePage and leaves it applied there, since the round
// trip takes the source's look as the expected result. A new row must also change that look, or
// the test fails.
std::vector<EditKind> editKinds() {
  return {
      {"eraser",
       [](const FPagePtr& p) -> FActionPtr {
         auto e = authored<FActionRectErasure>(p);
         // The piece does not exist on the reader's page, so it can get there only through the
         // message.
         auto piece = stroke("s1_piece", kBob(), Qt::red, 0.3);
         e->newGraphics = {piece};
         e->deletedGraphics = {on(p, "s1")};
         e->applyReceived();
         return e;
       },
       {}},
      {"clear own",
       [](const FPagePtr& p) -> FActionPtr {
         auto c = authored<FActionClearAll>(p);
         c->clearType = FClearAllEnum::selfType;
         c->graphics = {on(p, "s1"), on(p, "s2")};
         c->updateEnd();
         return c;
       },
       {}},
      {"clear all",
       [](const FPagePtr& p) -> FActionPtr {
         auto c = authored<FActionClearAll>(p);
         c->clearType = FClearAllEnum::allType;
         // Names Ann's stroke as well, unlike the row above. Nothing is left to show, so the
         // expected look is an empty list, and the check against the earlier look proves that the
         // reader really cleared.
         c->graphics = {on(p, "s1"), on(p, "s2"), on(p, "s3")};
         c->updateEnd();
         return c;
       },
       {}},
      {"delete",
       [](const FPagePtr& p) -> FActionPtr {
         auto d = authored<FActionDelete>(p);
         d->setGraphics({on(p, "s2")});
         d->updateEnd();
         return d;
       },
       {}},
      {"copy",
       [](const FPagePtr& p) -> FActionPtr {
         auto c = authored<FActionCopy>(p);
         // The shift is given twice and both must agree: as fractions of the 1600 by 900 writer,
         // and as the 50 pixels by which moveCopies shifts the copies on this page.
         c->offsetRatioX = 50.0 / 1600;
         c->offsetRatioY = 50.0 / 900;
         c->setCopyList({on(p, "s1")});
         c->moveCopies(50, 50);
         return c;
       },
       {}},
      {"copy of a copy",
       [](const FPagePtr& p) -> FActionPtr {
         // The first copy is on both pages already (see the fixture); this copies it again.
         auto c = authored<FActionCopy>(p);
         // The same agreement with uneven signs: 0.1 of 1600 is 160 and -0.1 of 900 is -90.
         c->offsetRatioX = 0.1;
         c->offsetRatioY = -0.1;
         c->setCopyList({on(p, "s1_c_first")});
         c->moveCopies(160, -90);
         return c;
       },
       {}},
      {"recolour",
       [](const FPagePtr& p) -> FActionPtr {
         auto m = modifyOf(p, {"s1", "s2"});
         m->setToModifiedMap(m->applyColorToGraphics(Qt::green));
         // Recolouring ends with updateRedo, which puts the recorded colours on the page; the
         // raise and the lower below need no such call.
         m->updateRedo();
         return m;
       },
       {}},
      {"raise",
       [](const FPagePtr& p) -> FActionPtr {
         auto m = modifyOf(p, {"s1"});
         m->setToModifiedMap(m->applyTopToStack());
         return m;
       },
       {}},
      {"lower",
       [](const FPagePtr& p) -> FActionPtr {
         // Bob lowers a stroke of Ann's, so the loader must accept a modify of a graphic that its
         // sender does not own. The order s1, s2, s3 becomes s3, s1, s2.
         auto m = modifyOf(p, {"s3"});
         m->setToModifiedMap(m->applyBackToStack());
         return m;
       },
       {}},
      {"transform read at another drawer size",
       [](const FPagePtr& p) -> FActionPtr {
         auto t = authored<FActionTransformGraphic>(p);
         *t->graphics = {on(p, "s2")};
         t->transformType = TransformType::translate;
         // A tenth of the writer's drawer each way. The reader works at 800 by 450, so the same
         // move must come out there as 80 by 45 pixels; using the writer's pixels as they are
         // would shift the stroke twice as far.
         t->setTransformMatrix(Matrix4::translationValues(160, 90));
         // Takes over the matrix set on the line before, so the two lines cannot change places;
         // transform4Async then moves the stroke.
         t->stepMatrix = *t->absoluteMatrix;
         t->transform4Async();
         return t;
       },
       QSize(800, 450)},
  };
}

class RemoteEditRoundTripTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // Ann is at the board, which makes Bob's edits those of a peer.
    GlobalDataManager::instance().userInfo = kAnn();
  }

  // The size is global, not kept per page, so the test has to switch it whenever it turns from the
  // writer's page to the reader's or back.
  static void setDrawer(QSize s) {
    GlobalDataManager::instance().setDrawerWidth(s.width());
    GlobalDataManager::instance().setDrawerHeight(s.height());
  }

  // A page with the three strokes and, for the copy of a copy, a first copy of s1.
  static FPagePtr makePage(bool withFirstCopy) {
    auto page = std::make_shared<FPage>();
    // Both pages carry the same id, by which a message from the source finds its place on the
    // target.
    page->id = "P";
    fill(page);
    if (withFirstCopy) {
      // Made as a plain clone and not through a copy action, so Bob's undo list is still empty
      // when the edit under test arrives.
      auto c = on(page, "s1")->clone();
      c->gid = "s1_c_first";
      c->userInfo = kBob();
      page->graphicManager->addGraphic(c);
    }
    return page;
  }

  FSimpleSaver4Remote saver;
  FSimpleLoader4Remote loader;
};

// For each kind the edit is made on a source page, saved, turned into text, parsed and loaded onto
// a second page. The two looks are compared after the edit and again after both sides undo it.
TEST_F(RemoteEditRoundTripTest, EveryEditGivesTheSamePageAndTheSameUndo) {
  const QSize writer(1600, 900);
  for (const auto& kind : editKinds()) {
    SCOPED_TRACE(kind.name);
    // Ties the extra starting copy to the row by its name, so renaming that row in editKinds means
    // renaming it here too.
    const bool copyOfCopy = std::string(kind.name) == "copy of a copy";
    const QSize reader = kind.readerDrawer.isEmpty() ? writer : kind.readerDrawer;

    setDrawer(writer);
    const FPagePtr source = makePage(copyOfCopy);
    const FActionPtr edit = kind.edit(source);
    source->actionManager->addAction(edit);
    const auto sourceLook = look(source);
    // Going through text and back, not handing the object over, puts numbers and nulls through the
    // same form that a peer would parse.
    const Json sent =
        Json::parse(Utils::convertComplexMapToJson(saver.saveAction4Remote(*edit, 7)));
    ASSERT_TRUE(sent.contains("a") && sent["a"].is_object()) << sent.dump();

    // Must come before the manager and the target page are made and before anything is loaded, as
    // all of these belong to the reader's size.
    setDrawer(reader);
    FPageManager manager(reader.width(), reader.height());
    const FPagePtr target = makePage(copyOfCopy);
    // The delegate is a plain pointer to a manager that lives for one pass of the loop, so the
    // target must not be used beyond it.
    target->actionManager->delegate = &manager;
    manager.addPage(target);
    const auto before = look(target);
    // The page is compared right after this call and no painter takes part, so the increment
    // delivery has to apply the edit before it returns.
    loader.loadDataForAsync(sent, manager, FSimpleLoader4Remote::Delivery::increment);
    EXPECT_EQ(look(target), sourceLook) << sent.dump();
    // Without this check an edit that did nothing on either page would pass as a perfect round
    // trip.
    EXPECT_NE(look(target), before) << "the edit changed nothing";

    const auto* queue = target->actionManager->queueOf("200");
    // Exactly one entry: the edit must be undoable, and must not be filed twice. The next lines
    // read it, so a failure has to stop the test here.
    ASSERT_TRUE(queue && queue->undoList.size() == 1u);
    const FActionPtr received = queue->undoList.back();
    EXPECT_EQ(received->getType(), edit->getType());
    EXPECT_EQ(received->id, edit->id);
    // The undo runs while the reader's size is still set; the writer's own undo follows after the
    // size is switched back.
    received->updateUndo();
    const auto targetUndone = look(target);
    EXPECT_EQ(targetUndone, before);

    setDrawer(writer);
    edit->updateUndo();
    EXPECT_EQ(look(source), targetUndone);
  }
}

// The boards of a session show name labels for their peers' strokes, each its own, in the
// drawing order: a raise or a lower must land in the same place on every board, and so must its
// undo, whichever board shows labels where.
TEST_F(RemoteEditRoundTripTest, StackingLandsAlikeWhateverNameLabelsEachBoardShows) {
  struct Case {
    const char* name;
    std::vector<std::string> raised, lowered;
    int writerLabelAt, readerLabelAt;  // the label's place in the drawing order; -1: none
  };
  // The first case shows the trap: the writer holds s1 to s4 and sends 3 as the top place, while
  // the reader's list is s1, label, s2, s3, s4. Counting the label, place 3 would leave s1 under
  // s4, so places must be counted without labels.
  const Case cases[] = {
      {"raise, a label low on the reader", {"s1"}, {}, -1, 1},
      {"raise two, a label low on the reader", {"s1", "s2"}, {}, -1, 1},
      {"lower, a label low on the writer", {}, {"s4"}, 1, -1},
      {"lower, labels in other places", {}, {"s4"}, 2, 0},
      {"raise, labels in other places", {"s2"}, {}, 3, 1},
  };
  const auto makeBoard = [](int labelAt) {
    auto page = std::make_shared<FPage>();
    page->id = "P";
    fill(page);
    page->graphicManager->addGraphic(stroke("s4", kBob(), Qt::green, 0.8));
    if (labelAt < 0) return page;
    auto tag = std::make_shared<FGraphicNameLabel>();
    tag->gid = "label";
    tag->ownerGid = "s1";
    page->graphicManager->addGraphic(tag);
    // addGraphic has put the label on top; it is taken off the end and put back at labelAt. With
    // four strokes left in the list, labelAt may run from 0 to 4.
    auto& list = page->graphicManager->mainList;
    list.pop_back();
    list.insert(list.begin() + labelAt, tag);
    return page;
  };
  // The stroke ids bottom first, labels left out.
  const auto stack = [](const FPagePtr& page) {
    // Labels stand in other places on the two boards by design, so leaving them out is what makes
    // the orders comparable.
    std::vector<std::string> ids;
    for (const auto& g : page->graphicManager->mainList)
      if (g->gid != "label") ids.push_back(g->gid);
    return ids;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FPagePtr source = makeBoard(c.writerLabelAt);
    // A case fills either raised or lowered; if both were filled, the raise would win and the
    // lower would be ignored.
    auto edit = modifyOf(source, c.raised.empty() ? c.lowered : c.raised);
    edit->setToModifiedMap(c.raised.empty() ? edit->applyBackToStack() : edit->applyTopToStack());
    source->actionManager->addAction(edit);
    const Json sent =
        Json::parse(Utils::convertComplexMapToJson(saver.saveAction4Remote(*edit, 7)));

    FPageManager manager(1600, 900);
    const FPagePtr target = makeBoard(c.readerLabelAt);
    // Both boards start with the same strokes in the same order, so this one list also serves as
    // the expected state of the source after its undo.
    const auto before = stack(target);
    target->actionManager->delegate = &manager;
    manager.addPage(target);
    loader.loadDataForAsync(sent, manager, FSimpleLoader4Remote::Delivery::increment);
    EXPECT_EQ(stack(target), stack(source)) << sent.dump();
    EXPECT_NE(stack(target), before);

    const auto* queue = target->actionManager->queueOf("200");
    ASSERT_TRUE(queue && queue->undoList.size() == 1u);
    queue->undoList.back()->updateUndo();
    edit->updateUndo();
    EXPECT_EQ(stack(target), before);
    EXPECT_EQ(stack(source), before);
  }
}

// A text's own modify ignores an "index" (its props carry one all the same): a raise or a lower
// that takes a text along must still put it where the author put it, on the author's undo too.
TEST_F(RemoteEditRoundTripTest, TextsStackLikeStrokesOnEveryBoard) {
  struct Case {
    const char* name;
    bool textFirst;  // the text at the bottom, else at the top
    std::vector<std::string> moved;
    bool raise;
  };
  // The text starts at the end it has to leave: at the bottom for a raise, on top for a lower.
  // That way each case changes the order.
  const Case cases[] = {
      {"raise a text", true, {"t"}, true},
      {"lower a text", false, {"t"}, false},
      {"raise a text and a stroke", true, {"t", "s1"}, true},
      {"lower a stroke and a text", false, {"s2", "t"}, false},
  };
  const auto makeBoard = [](bool textFirst) {
    auto page = std::make_shared<FPage>();
    page->id = "P";
    auto text = std::make_shared<FGraphicText>();
    text->gid = "t";
    text->userInfo = kBob();
    text->text = "note";
    text->color = Qt::yellow;
    text->fontSize = 28.0 / 918;
    text->setPosition(0.2, 0.2);
    text->layerKind = FGraphic::kLayerCommitted;
    if (textFirst) page->graphicManager->addGraphic(text);
    fill(page);
    if (!textFirst) page->graphicManager->addGraphic(text);
    return page;
  };
  const auto stack = [](const FPagePtr& page) {
    std::vector<std::string> ids;
    for (const auto& g : page->graphicManager->mainList) ids.push_back(g->gid);
    return ids;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FPagePtr source = makeBoard(c.textFirst);
    const auto before = stack(source);
    auto edit = modifyOf(source, c.moved);
    edit->setToModifiedMap(c.raise ? edit->applyTopToStack() : edit->applyBackToStack());
    // An edit that moved nothing would make the comparisons below pass without testing anything,
    // so the case stops here.
    ASSERT_NE(stack(source), before);
    source->actionManager->addAction(edit);
    const Json sent =
        Json::parse(Utils::convertComplexMapToJson(saver.saveAction4Remote(*edit, 7)));

    FPageManager manager(1600, 900);
    const FPagePtr target = makeBoard(c.textFirst);
    target->actionManager->delegate = &manager;
    manager.addPage(target);
    loader.loadDataForAsync(sent, manager, FSimpleLoader4Remote::Delivery::increment);
    EXPECT_EQ(stack(target), stack(source)) << sent.dump();

    // The peer's change replayed by its painter lands in the same place again.
    const auto* queue = target->actionManager->queueOf("200");
    ASSERT_TRUE(queue && queue->undoList.size() == 1u);
    // The cast gives null for an action of another type, so this also checks that the loader made
    // a modify out of the message.
    const auto received = std::dynamic_pointer_cast<FActionModifyGraphic>(queue->undoList.back());
    ASSERT_TRUE(received);
    // The change is already on the page, so this redo must leave the order as it is. That works if
    // a place is taken as the final position, not as a step from the current one.
    received->updateRedo();
    EXPECT_EQ(stack(target), stack(source));

    received->updateUndo();
    edit->updateUndo();
    EXPECT_EQ(stack(source), before);
    EXPECT_EQ(stack(target), before);
  }
}

// A board that holds a selection shows it raised for the time being; a peer's raise and its undo
// must land there as on the peer, once the selection is dropped.
TEST_F(RemoteEditRoundTripTest, StackingFromAPeerLandsAlikeUnderAHeldSelection) {
  const auto makeBoard = [] {
    auto page = std::make_shared<FPage>();
    page->id = "P";
    fill(page);
    page->graphicManager->addGraphic(stroke("s4", kBob(), Qt::green, 0.8));
    page->graphicManager->addGraphic(stroke("s5", kBob(), Qt::cyan, 0.9));
    return page;
  };
  const auto stack = [](const std::vector<FGraphicPtr>& order) {
    std::vector<std::string> ids;
    for (const auto& g : order) ids.push_back(g->gid);
    return ids;
  };
  const FPagePtr source = makeBoard();
  FPageManager manager(1600, 900);
  const FPagePtr target = makeBoard();
  target->actionManager->delegate = &manager;
  manager.addPage(target);
  auto& held = *target->graphicManager;
  // The board now shows s1, s2, s4, s5, s3, while orderBeforeRaise still gives s1 to s5. A place
  // worked out from the shown list would be off: s4 stands at 2 there but at 3 on the peer.
  held.bringToFrontTemporary({on(target, "s3")});

  auto edit = modifyOf(source, {"s4"});
  edit->setToModifiedMap(edit->applyTopToStack());
  source->actionManager->addAction(edit);
  loader.loadDataForAsync(
      Json::parse(Utils::convertComplexMapToJson(saver.saveAction4Remote(*edit, 7))), manager,
      FSimpleLoader4Remote::Delivery::increment);
  // The peer's raise gives s1, s2, s3, s5, s4. It must land in the order kept underneath, while
  // the held s3 stays on top of the shown list.
  EXPECT_EQ(stack(held.orderBeforeRaise()), stack(source->graphicManager->mainList));
  EXPECT_EQ(held.mainList.back()->gid, "s3");

  const auto* queue = target->actionManager->queueOf("200");
  ASSERT_TRUE(queue && queue->undoList.size() == 1u);
  edit->updateUndo();
  // Undone while the selection is still held, so the undo too has to work on the order underneath.
  queue->undoList.back()->updateUndo();
  EXPECT_EQ(stack(held.orderBeforeRaise()), stack(source->graphicManager->mainList));
  held.restoreFromFront({on(target, "s3")});
  EXPECT_EQ(stack(held.mainList), stack(source->graphicManager->mainList));
  // Spelled out in full because the line above compares the two boards with each other and would
  // also pass if both were wrong in the same way.
  EXPECT_EQ(stack(held.mainList), (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5"}));
}

}  // namespace
