// Every drawing action written by the remote saver and read back on another page.
#include <gtest/gtest.h>

#include <functional>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_triangle.h"
#include "model/utils.h"
#include "parser/graphic/f_graphic_text_codec.h"
#include "parser/page/f_page_loader.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/action/holding_action.h"
#include "tests/test_support.h"

namespace {

// One row of the test table. actionType is the code the action is created with; 0 marks the trace,
// which drawOn creates as action 56 instead. make builds a new graphic at each call, so rows never
// share an object.
struct Kind {
  const char* name;
  int actionType;
  std::function<FGraphicPtr()> make;
};

// The lambdas capture by value, so each keeps its own copy of colour and stays valid after this
// function has returned. Three rows build the same quadrilateral class and differ in action code,
// corners and shape type.
std::vector<Kind> kinds() {
  const QColor colour(0x12, 0x80, 0xEF);
  return {
      {"trace", 0,
       [=] {
         auto t = std::make_shared<FGraphicTrace>();
         t->setPen(PenType::FOUNTAINPEN_WITHSPEED);
         t->setPenColor(colour);
         t->setPenSize(5);
         t->setPointList({PenPoint(0, {0.1, 0.2}, 0.5), PenPoint(0, {0.3, 0.4}, 0.7)});
         return t;
       }},
      {"line", 14,
       [=] {
         auto g = std::make_shared<FGraphicLine>();
         g->setStrokeColor(colour);
         g->setStrokeSize(3);
         // Both lists are plain fields without a setter to keep them in step, so the same two
         // points are put into each by hand.
         g->points = g->transformedPoints = {QPointF(0.1, 0.2), QPointF(0.6, 0.7)};
         return g;
       }},
      {"arrow line", 15,
       [=] {
         auto g = std::make_shared<FGraphicArrowLine>();
         g->setStrokeColor(colour);
         g->setStrokeSize(4);
         g->setPathPoint(0, {0.2, 0.2});
         g->setPathPoint(1, {0.8, 0.4});
         g->lineType = LineType::SOLID_DOUBLE;
         return g;
       }},
      {"circle", 17,
       [=] {
         auto g = std::make_shared<FGraphicCircle>();
         g->setStrokeColor(colour);
         g->setStrokeSize(2);
         g->setCircle(0.125, 0.5, 0.25);
         g->setShapeType(2);
         return g;
       }},
      {"rect", 19,
       [=] {
         auto g = std::make_shared<FGraphicQuadrilateral>();
         g->setStrokeColor(colour);
         g->setStrokeSize(2);
         g->setQuadrilateralPoint({0.1, 0.1}, {0.4, 0.1}, {0.4, 0.3}, {0.1, 0.3});
         g->setShapeType(1);
         return g;
       }},
      {"rhombus", 64,
       [=] {
         auto g = std::make_shared<FGraphicQuadrilateral>();
         g->setStrokeColor(colour);
         g->setStrokeSize(1);
         // Each corner lies 0.1 from the centre (0.2, 0.2), straight above, right, below or left
         // of it. Unlike the other two quadrilaterals, this one keeps the default shape type.
         g->setQuadrilateralPoint({0.2, 0.1}, {0.3, 0.2}, {0.2, 0.3}, {0.1, 0.2});
         return g;
       }},
      {"parallelogram", 24,
       [=] {
         auto g = std::make_shared<FGraphicQuadrilateral>();
         g->setStrokeColor(colour);
         g->setStrokeSize(6);
         // The top edge runs from 0.2 to 0.5 and the bottom one from 0.1 to 0.4: both are 0.3
         // long, the lower one shifted left by 0.1.
         g->setQuadrilateralPoint({0.2, 0.1}, {0.5, 0.1}, {0.4, 0.3}, {0.1, 0.3});
         g->setShapeType(2);
         return g;
       }},
      {"triangle", 21,
       [=] {
         auto g = std::make_shared<FGraphicTriangle>();
         g->setStrokeColor(colour);
         g->setStrokeSize(3);
         g->setTrianglePoint({0.5, 0.1}, {0.7, 0.4}, {0.3, 0.4});
         return g;
       }},
      {"hexagon", 22,
       [=] {
         auto g = std::make_shared<FGraphicHexagon>();
         g->setStrokeColor(colour);
         g->setStrokeSize(3);
         g->setPathPoint({0.2, 0.1}, {0.4, 0.1}, {0.5, 0.2}, {0.4, 0.3}, {0.2, 0.3}, {0.1, 0.2});
         g->setShapeType(1);
         return g;
       }},
      {"pentagon", 63,
       [=] {
         auto g = std::make_shared<FGraphicPentagon>();
         g->setStrokeColor(colour);
         g->setStrokeSize(3);
         g->setPentagonPoints({0.3, 0.1}, {0.5, 0.25}, {0.42, 0.45}, {0.18, 0.45}, {0.1, 0.25});
         return g;
       }},
      {"capsule", 65,
       [=] {
         auto g = std::make_shared<FGraphicCapsule>();
         g->setStrokeColor(colour);
         g->setStrokeSize(3);
         // Built from two corner points, not from a corner and a size: the rectangle is 0.5 wide
         // and 0.2 high.
         g->setCapsuleRect(QRectF(QPointF(0.1, 0.2), QPointF(0.6, 0.4)));
         g->setShapeType(2);
         return g;
       }},
      {"text", 67,
       [=] {
         auto g = std::make_shared<FGraphicText>();
         g->text = "hello";
         g->color = colour;
         g->fontSize = 28.0 / 918;  // stored as a fraction of the board height
         g->setPosition(0.25, 0.75);
         return g;
       }},
  };
}

class RemoteRoundTripTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    auto& generator = FActionAppGenerator::instanceApp().generator();
    // Pairs of action code and graphic type. Codes 19, 64 and 24 share type 16, as all three draw
    // a quadrilateral. Only the first entry spells out std::pair; the type of the whole list is
    // deduced from it. The trace is absent because its code 56 is not registered here.
    for (auto [code, graphicType] : {std::pair{14, 9},
                                     {15, 13},
                                     {17, 12},
                                     {19, 16},
                                     {64, 16},
                                     {24, 16},
                                     {21, 14},
                                     {22, 15},
                                     {63, 43},
                                     {65, 45},
                                     {67, 30}})
      if (!generator.hasCreator(code))
        generator.addCreator(code, [code, graphicType](const FPagePtr& p) {
          // Runs after the loop has moved on, which is why code and graphicType are captured by
          // value.
          return std::make_shared<HoldingAction>(p, code, graphicType);
        });
    // The two pages get different ids, so that the page id found in the message shows which page
    // it was written from.
    source = std::make_shared<FPage>();
    source->id = "p_source";
    target = std::make_shared<FPage>();
    target->id = "p_target";
  }

  // Gives the graphic an ended action on the source page, with an author of its own. The state and
  // author set here are the values the test expects back after reading.
  FActionPtr drawOn(const Kind& kind, FGraphicPtr graphic) {
    FActionPtr action = FActionAppGenerator::instanceApp().generator().createAction(
        kind.actionType == 0 ? 56 : kind.actionType, source);
    EXPECT_TRUE(action && action->setGraphic(graphic)) << kind.name;
    action->state = FAction::kStateEnded;
    action->userInfo = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bo");
    return action;
  }

  FSimpleSaver4Remote saver;
  FSimplePageLoader loader;
  FPagePtr source;
  FPagePtr target;
};

TEST_F(RemoteRoundTripTest, EveryDrawingKind) {
  // The local user differs from drawOn's author in id, role and name, so an action read back with
  // the local user's data would fail the checks on userInfo.
  GlobalDataManager::instance().userInfo =
      std::make_shared<FUserInfo>("100", FRoleType::owner, "me");
  for (const auto& kind : kinds()) {
    // Names the kind in each failure below. A failed ASSERT leaves the whole test, so the kinds
    // after it are then not tried.
    SCOPED_TRACE(kind.name);
    FGraphicPtr graphic = kind.make();
    // The pages are shared by all rows, so each graphic needs its own id there.
    graphic->gid = std::string("g_") + kind.name;
    graphic->setCanvasSize(1920, 1080);
    graphic->setNameLabelStartPointF(0.25, 0.5);
    // A rotation together with unequal scales makes the four linear entries all different, and the
    // shift is not symmetric either. An entry that is swapped or dropped on the way therefore
    // shows up in the comparison.
    Matrix4 m = Matrix4::translationValues(30, -20);
    m.rotateZ(0.3);
    m.scale(1.5, 0.75);
    graphic->transform(m);
    graphic->transformEnd();
    source->graphicManager->addGraphic(graphic);
    FActionPtr action = drawOn(kind, graphic);

    // Through JSON text, as the peers exchange it.
    const Json sent =
        Json::parse(Utils::convertComplexMapToJson(saver.saveAction4Remote(*action, 42)));
    // Both keys are read below through the const operator[], which requires that the key exists.
    ASSERT_TRUE(sent.contains("a"));
    ASSERT_TRUE(sent.contains("g"));
    EXPECT_EQ(sent["a_cp_id"], "p_source");

    const auto graphicLoader = loader.getGraphicLoader(sent["g"]["type"].get<int>());
    ASSERT_TRUE(graphicLoader);
    FGraphicPtr received = graphicLoader->load4Remote(sent["g"]);
    ASSERT_TRUE(received);
    // This has to come before the action is read: load4Remote gets only the page and the "a" part,
    // and the action must end up holding this very object, not a copy, as the getGraphic check
    // demands.
    target->graphicManager->addGraphic(received);
    const auto actionLoader = loader.getActionLoader(sent["a"]["type"].get<int>());
    ASSERT_TRUE(actionLoader);
    FActionPtr back = actionLoader->load4Remote(target, sent["a"]);
    ASSERT_TRUE(back);

    EXPECT_EQ(back->getType(), action->getType());
    EXPECT_EQ(back->getGraphic(), received);
    EXPECT_EQ(back->getPage(), target);
    EXPECT_EQ(back->id, action->id);
    EXPECT_EQ(back->state, FAction::kStateEnded);
    ASSERT_TRUE(back->userInfo);
    EXPECT_EQ(back->userInfo->qxNumber, "200");
    EXPECT_EQ(back->userInfo->roleType, FRoleType::participant);
    EXPECT_EQ(back->userInfo->nickName, "Bo");
    EXPECT_TRUE(back->userInfo->isRemoteMode);

    // Geometry, colour, size, fill, transform: the read graphic writes what the sent one did
    // (the transform to 12 decimals).
    ASSERT_TRUE(received->transformMatrix);
    // In the column-wise 4x4 matrix these are the two linear columns (0, 1 and 4, 5) and the shift
    // (12, 13). Cutting a number after 12 decimals changes it by less than 1e-12, hence the
    // tolerance.
    for (int i : {0, 1, 4, 5, 12, 13})
      EXPECT_NEAR((*received->transformMatrix)[i], (*graphic->transformMatrix)[i], 1e-12);
    const auto again = saver.getGraphicSaver(received->getType())->save4Remote(*received);
    ASSERT_TRUE(again);
    // Compares text, not Json values, so that a number type changed on the way counts as a
    // difference: 1 and 1.0 are equal as values but not as text.
    EXPECT_EQ(again->dump(), sent["g"].dump());
    // toRect rounds to whole units, which absorbs the tiny differences left by the cut transform.
    EXPECT_EQ(received->getBound().toRect(), graphic->getBound().toRect());
  }
}

}  // namespace
