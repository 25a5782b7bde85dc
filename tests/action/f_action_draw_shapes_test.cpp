/*
 * Exercises the family of shape-drawing actions through one fixture that makes an action and its
 * graphic the way a gesture does. Points arrive as a map of "start", "end" and sometimes "middle";
 * start, doing and end post codes to a recording painter, and the update methods, called by the
 * tests themselves, apply the points or the visibility to the graphic. One table checks the codes
 * of the whole family. The other tests pick single shapes for locking, name labels, invalidation,
 * undo and incomplete input.
 */
#include "action/f_action_draw_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

class ShapeActionTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    page->setPainter(painter);
    user = std::make_shared<FUserInfo>("7", FRoleType::owner, "Ann");
  }

  // As the gesture makes it: from the factory, with its graphic in the page's store.
  template <typename A>
  std::shared_ptr<A> make(FUserInfoPtr author = nullptr) {
    // Type code and graphic class both come from A, so one helper serves all the shapes. Without a
    // given author the action gets its own clone of the user.
    auto action = FActionAppGenerator::generateActionAs<A>(page, A::kCodes.actionType,
                                                           author ? author : user->clone());
    auto g = std::make_shared<typename A::Graphic>();
    // The gid is set before the graphic is added, because the store looks graphics up by it.
    g->gid = "g_" + std::to_string(++ids);
    page->graphicManager->addGraphic(g);
    action->shapeGraphic = g;
    return action;
  }

  bool inHistory(const FActionPtr& a) const {
    for (const auto& each : page->actionManager->getActions())
      if (each == a) return true;
    return false;
  }
  static FShapePointMap drag(QPointF s, QPointF e) { return {{"start", s}, {"end", e}}; }
  int count(int code) const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of messages with this code.
    for (int t : painter->types()) n += t == code;
    return n;
  }

  FPagePtr page;
  // Created here rather than in SetUp, which already hands it to the page.
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FUserInfoPtr user;
  int ids = 0;
};

// One row of the family table: how to make the action, the type it must report, and the codes it
// must post for start, end and adding its label.
struct Member {
  std::string name;
  std::function<FActionDrawShapePtr(ShapeActionTest&)> make;
  int actionType;
  int start;
  int end;
  int labelAdd;
};

class ShapeActionFamilyTest : public ShapeActionTest {
 public:
  template <typename A>
  static std::function<FActionDrawShapePtr(ShapeActionTest&)> of() {
    // make is protected in ShapeActionTest, so a derived class may call it just through its own
    // type; hence the cast. It holds because the test passing itself in is a
    // ShapeActionFamilyTest.
    return [](ShapeActionTest& t) { return static_cast<ShapeActionFamilyTest&>(t).make<A>(); };
  }
};

TEST_F(ShapeActionFamilyTest, EveryMemberComesFromTheFactoryAndPostsItsOwnCodes) {
  // The codes are written out instead of being read from kCodes, so a changed code fails here.
  // They follow no common pattern: the rhombus starts with 325 and ends with 322.
  const std::vector<Member> members = {
      {"line", of<FActionDrawLine>(), 14, 75, 77, 304},
      {"arrow line", of<FActionDrawArrowLine>(), 15, 87, 89, 305},
      {"circle", of<FActionDrawCircle>(), 17, 93, 95, 311},
      {"rect", of<FActionDrawRect>(), 19, 105, 107, 313},
      {"triangle", of<FActionDrawTriangle>(), 21, 123, 125, 312},
      {"hexagon", of<FActionDrawHexagon>(), 22, 129, 131, 335},
      {"parallelogram", of<FActionDrawParallelogram>(), 24, 141, 143, 336},
      {"pentagon", of<FActionDrawPentagon>(), 63, 314, 316, 320},
      {"rhombus", of<FActionDrawRhombus>(), 64, 325, 322, 327},
      {"capsule", of<FActionDrawCapsule>(), 65, 332, 329, 334},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    // Page and recorder start afresh for each member, since the message list is compared as a
    // whole at the end of the round.
    page->reset();
    painter->clear();
    // Each member's labels need their own author: one label per user in 3.1 s.
    user = std::make_shared<FUserInfo>("u" + m.name, FRoleType::owner, "Ann");
    auto action = m.make(*this);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->getType(), m.actionType);
    EXPECT_TRUE(inHistory(action));
    action->start(drag({0.2, 0.2}, {0.4, 0.5}));
    EXPECT_TRUE(action->getGraphic()->isDrawing);
    ASSERT_TRUE(action->nameLabel);
    EXPECT_TRUE(action->nameLabel->shown);
    EXPECT_EQ(action->nameLabel->ownerGid, action->getGraphic()->gid);
    action->end();
    EXPECT_FALSE(action->getGraphic()->isDrawing);
    // The list spans start and end together: the start code, the end code, the label, the two
    // status updates and the message to the peers.
    EXPECT_EQ(painter->types(),
              (std::vector<int>{m.start, m.end, m.labelAdd, T::update_clear_item_status,
                                T::update_undo_redo_item_status, T::send_remote_action}));
  }
}

TEST_F(ShapeActionTest, LineDoingWithOnlyAnEndMovesOnlyTheEnd) {
  auto line = make<FActionDrawLine>();
  line->start(drag({0.1, 0.1}, {0.1, 0.1}));
  EXPECT_FALSE(line->startPoint);  // the line keeps no copy of the press points
  const QRectF before = line->shapeGraphic->getBound();
  EXPECT_EQ(line->updateDoing(), before);  // no doing yet: nothing changes
  line->doing(FShapePointMap{{"end", {0.5, 0.4}}});
  line->updateDoing();
  // The start point is kept from the press, because the payload of doing held no "start".
  EXPECT_EQ(line->shapeGraphic->points[0], QPointF(0.1, 0.1));
  EXPECT_EQ(line->shapeGraphic->points[1], QPointF(0.5, 0.4));
  EXPECT_EQ(line->shapeGraphic->transformedPoints[1], QPointF(0.5, 0.4));
}

TEST_F(ShapeActionTest, DoingWaitsForTheLockAndTheUpdateReadsTheLatestPoints) {
  auto rect = make<FActionDrawRect>();
  rect->start(drag({0.1, 0.1}, {0.1, 0.1}));
  painter->clear();
  {
    auto hold = rect->lock->hold();
    rect->doing(FShapePointMap{{"end", {0.2, 0.2}}});
    rect->doing(FShapePointMap{{"end", {0.3, 0.3}}});
    // The rectangle posts its doing code from inside the locked step: none yet.
    EXPECT_EQ(count(FActionDrawRect::kCodes.doing), 0);
  }
  // Both waiting steps run when hold goes out of scope, before the next statement, so each doing
  // posts once.
  EXPECT_EQ(count(FActionDrawRect::kCodes.doing), 2);
  // One update after two doings takes the later point, 0.3, and not 0.2. The longer side in pixels
  // sets the square: 320 across against 180 down, so y ends at 0.1 + 320 / 900, about 0.456.
  rect->updateDoing();
  EXPECT_EQ(rect->shapeGraphic->points[0], QPointF(0.1, 0.1));
  // A square in pixels on 1600 x 900: side 0.2 x 1600 = 320 pixels.
  EXPECT_NEAR(rect->shapeGraphic->points[2].x(), 0.3, 1e-12);
  EXPECT_NEAR(rect->shapeGraphic->points[2].y(), 0.1 + 320.0 / 900, 1e-12);

  // The capsule posts right after asking for the lock.
  auto capsule = make<FActionDrawCapsule>();
  capsule->start(drag({0.1, 0.1}, {0.1, 0.1}));
  // Declared after capsule and so destroyed before it: the step still waiting runs while the
  // action exists.
  auto hold = capsule->lock->hold();
  capsule->doing(drag({0.1, 0.1}, {0.2, 0.2}));
  EXPECT_EQ(count(FActionDrawCapsule::kCodes.doing), 1);
  // The message is already out while the point is still the old one, since storing it waits for
  // the lock.
  EXPECT_FALSE(capsule->endPoint == QPointF(0.2, 0.2));
}

TEST_F(ShapeActionTest, TriangleUsesAMiddlePointOnlyWhileTheLastPayloadHasOne) {
  auto t = make<FActionDrawTriangle>();
  t->start(FShapePointMap{{"start", {0.5, 0.2}}, {"end", {0.6, 0.6}}, {"middle", {0.1, 0.9}}});
  EXPECT_EQ(t->shapeGraphic->points[2], QPointF(0.1, 0.9));
  t->doing(FShapePointMap{{"end", {0.7, 0.6}}, {"middle", {0.2, 0.8}}});
  t->updateDoing();
  EXPECT_EQ(t->shapeGraphic->points, (std::vector<QPointF>{{0.5, 0.2}, {0.7, 0.6}, {0.2, 0.8}}));
  t->doing(FShapePointMap{{"end", {0.7, 0.6}}});
  t->updateDoing();
  // Without a middle point the third corner is the end mirrored across the start's x: 2 x 0.5 -
  // 0.7 = 0.3, at the end's height of 0.6. The earlier (0.2, 0.8) must not linger.
  EXPECT_NEAR(t->shapeGraphic->points[2].x(), 0.3, 1e-12);  // mirrored again
  EXPECT_NEAR(t->shapeGraphic->points[2].y(), 0.6, 1e-12);
}

TEST_F(ShapeActionTest, StartWithoutBothPointsDoesNothing) {
  auto circle = make<FActionDrawCircle>();
  // Neither a map without "end" nor a single point is enough to begin a shape: nothing is posted,
  // no label is made and the graphic is not marked as being drawn.
  circle->start(FShapePointMap{{"start", {0.2, 0.2}}});
  circle->start(QPointF(0.2, 0.2));
  EXPECT_TRUE(painter->messages.empty());
  EXPECT_FALSE(circle->nameLabel);
  EXPECT_FALSE(circle->shapeGraphic->isDrawing);
}

TEST_F(ShapeActionTest, AuthorsFromMessagesGetNoLabelAndRemoteOnesPostOnlyTheEnd) {
  auto remote = user->clone();
  remote->isRemoteMode = true;
  auto a = make<FActionDrawHexagon>(remote);
  a->start(drag({0.2, 0.2}, {0.3, 0.3}));
  EXPECT_FALSE(a->nameLabel);
  // Drops the messages of the start, so the counts below belong to end alone.
  painter->clear();
  a->end();
  EXPECT_EQ(count(FActionDrawHexagon::kCodes.end), 1);
  EXPECT_EQ(count(FActionDrawHexagon::kCodes.nameLabelAdd), 0);
  // A remote action replayed gets its label at once, shown, and no label post.
  auto replay = make<FActionDrawHexagon>(remote);
  replay->async();
  ASSERT_TRUE(replay->nameLabel);
  EXPECT_TRUE(replay->nameLabel->shown);

  auto cached = user->clone();
  cached->isCacheMsg = true;
  auto b = make<FActionDrawHexagon>(cached);
  b->start(drag({0.2, 0.2}, {0.3, 0.3}));
  EXPECT_FALSE(b->nameLabel);

  // A refused label (asked again too soon) means no label post at the end either.
  user = std::make_shared<FUserInfo>("8", FRoleType::owner, "Bo");
  auto first = make<FActionDrawPentagon>();
  first->start(drag({0.2, 0.2}, {0.3, 0.3}));
  auto second = make<FActionDrawPentagon>();
  second->start(drag({0.2, 0.2}, {0.3, 0.3}));
  EXPECT_TRUE(first->nameLabel);
  EXPECT_FALSE(second->nameLabel);
  painter->clear();
  second->end();
  EXPECT_EQ(count(FActionDrawPentagon::kCodes.nameLabelAdd), 0);
}

TEST_F(ShapeActionTest, InvalidateTakesTheShapeOutOfHistoryAndStore) {
  auto r = make<FActionDrawRhombus>();
  // Press and release at the same point, as in a tap that draws nothing, still creates a name
  // label that invalidate has to remove.
  r->start(drag({0.2, 0.2}, {0.2, 0.2}));
  ASSERT_TRUE(r->nameLabel);
  painter->clear();
  r->invalidate();
  EXPECT_EQ(painter->types().front(), FActionDrawRhombus::kCodes.invalidate);
  EXPECT_FALSE(inHistory(r));
  EXPECT_FALSE(page->graphicManager->getGraphicById(r->shapeGraphic->gid));
  EXPECT_TRUE(page->graphicManager->nameLabelList.empty());
  EXPECT_FALSE(r->shapeGraphic->isDrawing);
  // The shape has left history and store by now, but it is updateInvalidate that clears shown; it
  // returns the bound so that the area can be repainted.
  EXPECT_EQ(r->updateInvalidate(), r->shapeGraphic->getBound());
  EXPECT_FALSE(r->shapeGraphic->shown);

  // Without a graphic nothing is posted and nothing removed.
  auto bare = FActionAppGenerator::generateActionAs<FActionDrawRhombus>(
      page, FActionDrawRhombus::kCodes.actionType, user->clone());
  painter->clear();
  bare->invalidate();
  EXPECT_EQ(count(FActionDrawRhombus::kCodes.invalidate), 0);
  EXPECT_FALSE(bare->updateUndo());
  EXPECT_FALSE(bare->updateDoing());
}

TEST_F(ShapeActionTest, UndoAndRedoHideAndShowTheSameGraphic) {
  auto c = make<FActionDrawCapsule>();
  c->start(drag({0.2, 0.2}, {0.5, 0.5}));
  c->end();
  painter->clear();
  // undo and redo are checked here by the codes they post; the visibility is checked after the
  // update calls below, which work on the same graphic and return its bound both times.
  c->undo();
  c->redo();
  EXPECT_EQ(count(FActionDrawCapsule::kCodes.undo), 1);
  EXPECT_EQ(count(FActionDrawCapsule::kCodes.redo), 1);
  const QRectF bound = c->shapeGraphic->getBound();
  EXPECT_EQ(c->updateUndo(), bound);
  EXPECT_FALSE(c->shapeGraphic->shown);
  EXPECT_EQ(c->updateRedo(), bound);
  EXPECT_TRUE(c->shapeGraphic->shown);
}

}  // namespace
