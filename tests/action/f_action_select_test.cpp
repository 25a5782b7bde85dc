/*
 * Plays selection gestures on a painted board and checks which graphics land in selectedList, in
 * which order, and what being selected does to labels, frame type and stacking. The drag helper
 * runs a whole gesture of start, doing and end; a test that has to step in between makes those
 * calls itself. The smoothing tests skip the gesture's moves and fill pendingPoints by hand, then
 * call updateDoing, which moves the points into the lasso outline.
 */
#include "action/f_action_select.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "action/f_action_app_generator.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_name_label.h"
#include "tests/action/select_test_support.h"
#include "tests/log_capture.h"

namespace {

class SelectActionTest : public SelectBoardTest {
 protected:
  FActionSelectPtr newSelect() {
    auto a = FActionAppGenerator::generateActionAs<FActionSelect>(page, FActionType::action_select,
                                                                  user);
    a->isSend2Remote = false;
    return a;
  }

  // Press at the first point, move through the others, release.
  FActionSelectPtr drag(const std::vector<QPointF>& path) {
    auto a = newSelect();
    // The path needs at least one point. A path of exactly one is a press and release with no
    // doing call, which is how the tests pick by pressing alone.
    a->start(path.front());
    for (size_t i = 1; i < path.size(); ++i) a->doing(path[i]);
    a->end();
    return a;
  }
};

struct LassoCase {
  const char* what;
  std::vector<QRectF> graphics;  // bottom first
  std::vector<QPointF> path;
  std::vector<int> picked;  // indices into graphics, in the order picked
};

// The leftward path meets the row one segment at a time: 380 to 280 crosses the third rectangle,
// 280 to 180 the second and 180 to 50 the first, hence 2, 1, 0. In the enclosed case no segment
// touches the rectangle, but its centre (200, 150) lies inside the lasso.
TEST_F(SelectActionTest, PicksWhatThePressTheLineAndTheLassoReach) {
  const std::vector<QRectF> row = {{100, 100, 40, 40}, {200, 100, 40, 40}, {300, 100, 40, 40}};
  const LassoCase cases[] = {
      {"press on two: the lower only", {{100, 100, 50, 50}, {120, 120, 50, 50}}, {{130, 130}}, {0}},
      {"one segment crosses three: candidate order", row, {{50, 120}, {380, 120}}, {0, 1, 2}},
      {"three segments: crossing order",
       row,
       {{380, 120}, {280, 120}, {180, 120}, {50, 120}},
       {2, 1, 0}},
      {"enclosed, not crossed",
       {{180, 130, 40, 40}},
       {{100, 100}, {300, 100}, {300, 250}, {100, 250}},
       {0}},
      {"neither", {{180, 130, 40, 40}}, {{10, 10}, {60, 10}, {60, 60}}, {}},
  };
  for (const auto& c : cases) {
    // The cases share one page, so rectangles left from the case before could be picked as well.
    page->graphicManager->clearAll();
    std::vector<FGraphicPtr> gs;
    for (const auto& r : c.graphics) gs.push_back(addRect(r, Qt::red));
    const auto a = drag(c.path);
    std::vector<FGraphicPtr> expected;
    for (int i : c.picked) expected.push_back(gs[i]);
    // Compares shared pointers, so both the identity of the graphics and their order have to
    // match.
    EXPECT_EQ(*a->selectedList, expected) << c.what;
  }
}

// The lasso holds the centre (200, 150) and no segment crosses the rectangle.
// PickRect::intersectPath does not look at shown, so the selection itself has to leave the hidden
// graphic out.
TEST_F(SelectActionTest, AGraphicHiddenAfterThePressIsNeverPicked) {
  auto g = addRect({180, 130, 40, 40}, Qt::red);
  auto a = newSelect();
  a->start(QPointF(100, 100));
  g->shown = false;  // a peer deleted it meanwhile
  for (QPointF p : {QPointF(300, 100), QPointF(300, 250), QPointF(100, 250)}) a->doing(p);
  a->end();
  EXPECT_TRUE(a->selectedList->empty());
}

TEST_F(SelectActionTest, LinePickHidesNameLabelsPressPickKeepsThem) {
  auto crossed = addRect({200, 100, 40, 40}, Qt::red);
  auto pressed = addRect({50, 50, 40, 40}, Qt::blue);
  const auto label = [&](const FGraphicPtr& owner) {
    auto l = std::make_shared<PickRect>(QRectF(0, 0, 5, 5), Qt::black, FGraphicType::typeNameLabel);
    l->layerKind = FGraphic::kLayerNameLabel;
    l->ownerGid = owner->gid;
    page->graphicManager->addGraphic(l);
    return l;
  };
  auto crossedLabel = label(crossed);
  auto pressedLabel = label(pressed);
  LogCapture log;
  // The press at (60, 60) lands on the blue rectangle, and the box of the one segment then
  // overlaps the red one. Both labels sit at the origin, out of reach of the gesture.
  drag({{60, 60}, {380, 120}});
  EXPECT_FALSE(crossedLabel->shown);
  EXPECT_TRUE(pressedLabel->shown);
  const QString line =
      QString::fromStdString("FActionSelect 移除了 " + crossed->gid + " 的namelabel");
  EXPECT_EQ(std::count(LogCapture::lines().begin(), LogCapture::lines().end(), line), 1);
}

// Of the points 10 to 80 the last three, 60, 70 and 80, smooth to 65, 70 and 75, so the path ends
// at 75. The next point, 90, adds (80 + 90) / 2 = 85.
TEST_F(SelectActionTest, PainterStepSmoothsTheNewestPoints) {
  auto a = newSelect();
  a->start(QPointF(0, 0));
  EXPECT_FALSE(a->updateDoing());  // nothing pending: no area, no change
  for (int i = 1; i <= 8; ++i) a->pendingPoints.push_back(QPointF(10 * i, 0));
  ASSERT_TRUE(a->updateDoing());
  ASSERT_EQ(a->smoothWindow.size(), 3u);  // the last three of eight
  EXPECT_EQ(a->smoothWindow.front(), QPointF(60, 0));
  // The lasso was empty: it starts at the first smoothed point and runs through the others.
  const QPainterPath& path = a->lasso->outlinePath;
  EXPECT_EQ(path.currentPosition(), QPointF(75, 0));
  a->pendingPoints.push_back(QPointF(90, 0));
  a->updateDoing();
  // Then one point per step: the mean of the two newest.
  EXPECT_EQ(a->lasso->outlinePath.currentPosition(), QPointF(85, 0));
}

// An end point becomes the mean of itself and its one neighbour, a middle point the mean of three:
// (0 + 3 + 6) / 3 = 3 and (0 + 3 + 0) / 3 = 1. A single point comes back unchanged.
TEST_F(SelectActionTest, MovingAverageOfEndsAndMiddles) {
  EXPECT_TRUE(FActionSelect::_applyMovingAverage({}).empty());
  EXPECT_EQ(FActionSelect::_applyMovingAverage({{3, 4}}), std::vector<QPointF>{QPointF(3, 4)});
  const std::vector<QPointF> out = FActionSelect::_applyMovingAverage({{0, 0}, {3, 3}, {6, 0}});
  EXPECT_EQ(out, (std::vector<QPointF>{{1.5, 1.5}, {3, 1}, {4.5, 1.5}}));
}

TEST_F(SelectActionTest, TextAloneGetsAFrameWithoutHandles) {
  auto text = addRect({100, 100, 40, 40}, Qt::red, FGraphicType::typeText);
  auto a = drag({{120, 120}});
  auto frame = std::make_shared<FGraphicSelected>();
  a->setSelectedUI(frame);
  EXPECT_EQ(frame->selectType, SelectType::noPoint);
  // The list is changed directly here, so checkSelectUIType is called to work out the frame type
  // again.
  a->selectedList->push_back(addRect({200, 100, 40, 40}, Qt::blue));
  a->checkSelectUIType();
  EXPECT_EQ(frame->selectType, SelectType::normal);
  EXPECT_EQ(newSelect()->checkTransformState(QPointF(1, 1)), -1);  // no frame yet
}

TEST_F(SelectActionTest, RaisesWhileSelectedOnlyWithAPainter) {
  auto low = addRect({100, 100, 40, 40}, Qt::red);
  auto high = addRect({200, 100, 40, 40}, Qt::blue);
  auto a = drag({{120, 120}});
  a->selected();
  // The back of mainList is the top of the stack. Selecting moves the lower graphic there, and
  // unSelect has to restore the old order.
  EXPECT_EQ(page->graphicManager->mainList.back(), low);
  a->unSelect();
  EXPECT_EQ(page->graphicManager->mainList.back(), high);

  page->painter.reset();
  a->selected();
  EXPECT_EQ(page->graphicManager->mainList.back(), high);
}

}  // namespace
