/*
 * Checks how a drag's matrices reach the graphics and how they survive undo, redo and a change of
 * drawer size. A drag collects its steps in stepMatrix, updateDoing or updateEnd applies them, and
 * the end of the drag also stores the result in a form relative to the drawer. From that form the
 * absolute matrix can be rebuilt after a resize. The page has no painter, so each test calls the
 * update methods itself, after the call on the action or the history that they belong to.
 */
#include "action/f_action_transform_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "action/f_action_app_generator.h"
#include "action/f_action_delete.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "action/f_transform_replayable.h"
#include "page/f_page_manager.h"
#include "tests/action/select_test_support.h"
#include "tests/test_support.h"

namespace {

// Transforms on a page without a painter: the painter-side hooks are called by the test.
class TransformActionTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    auto& g = GlobalDataManager::instance();
    g.isInfinity = true;
    // The drawer size is global state, so it is set before the manager and page are built and
    // starts the same for each test.
    setDrawer(400, 300);
    manager = std::make_shared<FPageManager>(400, 300);
    page = manager->generatePage();
    ann = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
    bob = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob");
    g.userInfo = ann;
  }

  static void setDrawer(int w, int h) {
    GlobalDataManager::instance().setDrawerWidth(w);
    GlobalDataManager::instance().setDrawerHeight(h);
  }

  PickRectPtr addRect(QRectF r, int type = FGraphicType::typeLine) {
    auto g = std::make_shared<PickRect>(r, Qt::red, type);
    g->setCanvasSize(3840, 2160);
    page->graphicManager->addGraphic(g);
    return g;
  }

  // A finished drag by one author: steps given, ended, applied by the painter's end step.
  FActionTransformGraphicPtr transform(const FUserInfoPtr& who, std::vector<FGraphicPtr> gs,
                                       TransformType type, const std::vector<Matrix4>& steps) {
    auto a = FActionAppGenerator::generateActionAs<FActionTransformGraphic>(
        page, FActionType::action_transformgraphic, who);
    a->setGraphics(std::make_shared<FGraphicList>(std::move(gs)));
    a->transformType = type;
    a->start();
    for (const auto& m : steps) a->doing(m);
    a->end();
    // end alone leaves the last steps pending; this call is what moves the graphics.
    a->updateEnd();
    return a;
  }

  // A graphic that was never transformed has no matrix, which counts as identity: the point comes
  // back as given.
  static QPointF mapped(const FGraphicPtr& g, QPointF p) {
    return g->transformMatrix.value_or(Matrix4::identity()).map(p);
  }

  std::shared_ptr<FPageManager> manager;
  FPagePtr page;
  FUserInfoPtr ann, bob;
};

// Codes outside the known range, on either side, fall back to none.
TEST_F(TransformActionTest, TypeCodes) {
  EXPECT_EQ(transformTypeFromCode(2), TransformType::rotate);
  EXPECT_EQ(transformTypeFromCode(0), TransformType::translate);
  EXPECT_EQ(transformTypeFromCode(7), TransformType::none);
  EXPECT_EQ(transformTypeFromCode(-1), TransformType::none);
  EXPECT_EQ(toString(TransformType::scale), "TransformType.scale");
}

// Three steps of 10 wait in stepMatrix while the graphic stays put, then move it by 30 in one go.
// stepMatrix has to be identity afterwards, or the next run would apply the same 30 again;
// absoluteMatrix keeps the total.
TEST_F(TransformActionTest, StepsBeforeThePainterRunArriveAsOne) {
  auto g = addRect({10, 10, 10, 10});
  auto a = FActionAppGenerator::generateActionAs<FActionTransformGraphic>(
      page, FActionType::action_transformgraphic, ann);
  a->setGraphics(std::make_shared<FGraphicList>(FGraphicList{g}));
  a->start();
  for (int i = 0; i < 3; ++i) a->doing(Matrix4::translationValues(10, 0));
  EXPECT_EQ(mapped(g, {0, 0}), QPointF(0, 0));
  ASSERT_TRUE(a->updateDoing());
  EXPECT_EQ(mapped(g, {0, 0}), QPointF(30, 0));
  EXPECT_EQ(a->absoluteMatrix->translationX(), 30);
  EXPECT_TRUE(a->stepMatrix.isIdentity());
  EXPECT_FALSE(std::make_shared<FActionTransformGraphic>(page)->updateDoing());
}

TEST_F(TransformActionTest, WithoutStepsTheActionLeavesTheHistory) {
  // A drag with no doing call has changed nothing, so it must not stay behind as an undo step
  // without effect.
  auto a = transform(ann, {addRect({10, 10, 10, 10})}, TransformType::none, {});
  EXPECT_TRUE(page->actionManager->getActions().empty());
  EXPECT_TRUE(a->relativeMatrix.isIdentity());
}

TEST_F(TransformActionTest, UndoAndRedoOfARotationAboutAPoint) {
  auto g = addRect({100, 100, 50, 10});
  // The rightmost factor acts first: (150, 100) becomes (50, 0), turns to (0, 50) and moves back
  // to (100, 150). The checks allow a tolerance because the cosine of M_PI / 2 is not exactly zero
  // in floating point.
  const Matrix4 turn = Matrix4::translationValues(100, 100) * Matrix4::rotationZ(M_PI / 2) *
                       Matrix4::translationValues(-100, -100);
  auto a = transform(ann, {g}, TransformType::rotate, {turn});
  const QPointF p = mapped(g, {150, 100});
  EXPECT_NEAR(p.x(), 100, 1e-9);
  EXPECT_NEAR(p.y(), 150, 1e-9);
  a->updateUndo();
  EXPECT_NEAR(mapped(g, {150, 100}).x(), 150, 1e-9);
  a->updateRedo();
  EXPECT_NEAR(mapped(g, {150, 100}).y(), 150, 1e-9);
}

// Both graphics are in the same action, so the type decides for each graphic whether the matrix
// applies. The scale leaves the text's point at (10, 10), and the later move takes it to (15, 10).
TEST_F(TransformActionTest, TextFollowsAMoveButNoScaleOrRotation) {
  auto text = addRect({10, 10, 10, 10}, FGraphicType::typeText);
  auto shape = addRect({40, 10, 10, 10});
  transform(ann, {text, shape}, TransformType::scale, {Matrix4::diagonal3Values(2, 2)});
  EXPECT_EQ(mapped(text, {10, 10}), QPointF(10, 10));
  EXPECT_EQ(mapped(shape, {10, 10}), QPointF(20, 20));
  transform(ann, {text, shape}, TransformType::translate, {Matrix4::translationValues(5, 0)});
  EXPECT_EQ(mapped(text, {10, 10}), QPointF(15, 10));
}

// The relative translation is the pixel distance divided by the drawer side: 160 / 1600 and 90 /
// 900 both give 0.1. On a drawer of 800 x 450 the same 0.1 turns back into 80 and 45 pixels.
TEST_F(TransformActionTest, RelativeFormFollowsTheDrawerSize) {
  GlobalDataManager::instance().isInfinity = false;
  setDrawer(1600, 900);
  auto a = transform(ann, {addRect({10, 10, 10, 10})}, TransformType::translate,
                     {Matrix4::translationValues(160, 90)});
  // Computed when the drag ended, whether or not it is ever sent.
  EXPECT_DOUBLE_EQ(a->relativeMatrix.translationX(), 0.1);
  EXPECT_DOUBLE_EQ(a->relativeMatrix.translationY(), 0.1);
  setDrawer(800, 450);
  a->makeAbsoluteTransformMatrix();
  EXPECT_DOUBLE_EQ(a->absoluteMatrix->translationX(), 80);
  EXPECT_DOUBLE_EQ(a->absoluteMatrix->translationY(), 45);
}

TEST_F(TransformActionTest, NonFiniteMatricesNeverReachAGraphic) {
  auto g = addRect({10, 10, 10, 10});
  auto a = std::make_shared<FActionTransformGraphic>(page);
  a->setGraphics(std::make_shared<FGraphicList>(FGraphicList{g}));
  Matrix4 bad = Matrix4::translationValues(0.1, 0.1);
  bad[12] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(a->setRelativeTransformMatrix(bad));
  EXPECT_TRUE(a->relativeMatrix.isIdentity());
  bad[12] = std::numeric_limits<double>::infinity();
  // Writes the field directly, past the check in the setter. The conversion has to refuse the
  // matrix by itself and leave absoluteMatrix empty, and the two calls after it have to cope with
  // that.
  a->relativeMatrix = bad;  // however it got there
  a->makeAbsoluteTransformMatrix();
  EXPECT_FALSE(a->absoluteMatrix);
  a->transform4Async();
  a->updateFrame4CanvasSizeChanged();
  EXPECT_EQ(mapped(g, {10, 10}), QPointF(10, 10));
}

TEST_F(TransformActionTest, ResizeAfterAnUndoneTransformKeepsWhereUndoPutThem) {
  auto g = addRect({10, 10, 10, 10});
  auto a = transform(ann, {g}, TransformType::translate, {Matrix4::translationValues(40, 0)});
  // Undo has two halves here: the history marks the action as undone, then updateUndo moves the
  // graphic back. The replay must skip the undone action, or the move would return with the new
  // size.
  ASSERT_TRUE(page->actionManager->undoAction().success);
  a->updateUndo();
  setDrawer(800, 600);
  replayTransformsForCanvasSize(*page->actionManager);
  EXPECT_EQ(mapped(g, {10, 10}), QPointF(10, 10));
}

// At first x = 1 goes to 2 and then to 12. Doubling the drawer width turns the step of 10 into 20,
// so the replay gives 2 + 20 = 22; going through the queues one after the other would give 2 * (1
// + 20) = 42.
TEST_F(TransformActionTest, ResizeReplaysTwoUsersTransformsInAppliedOrder) {
  auto g = addRect({10, 10, 10, 10});
  // Bob's queue comes first in the history, though his transform is applied last.
  auto first = std::make_shared<FActionDelete>(page);
  first->userInfo = bob;
  page->actionManager->addAction(first);
  transform(ann, {g}, TransformType::scale, {Matrix4::diagonal3Values(2, 2)});
  transform(bob, {g}, TransformType::translate, {Matrix4::translationValues(10, 0)});
  EXPECT_EQ(mapped(g, {1, 0}), QPointF(12, 0));  // 2x + 10
  setDrawer(800, 600);
  replayTransformsForCanvasSize(*page->actionManager);
  // The translation doubles with the drawer; the scale stays: 2x + 20, not 2(x + 20).
  EXPECT_EQ(mapped(g, {1, 0}), QPointF(22, 0));
}

}  // namespace
