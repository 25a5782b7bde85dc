#include "painter/f_action_drawer/f_action_trace_drawer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

namespace {

using T = TRNDrawerMessageType;

class TraceDrawerTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    setUpBoard(Qt::white);
    showBoard();
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  }

  // A stroke as the pen gesture starts it: a red trace being drawn, its action in the history.
  // `layer`: a peer's stroke is filed in the drawing order as it arrives.
  FActionDrawTracePtr newStroke(QColor color = Qt::red, int layer = FGraphic::kLayerDrawing) {
    auto action = FActionAppGenerator::generateActionAs<FActionDrawTrace>(
        page, FActionType::action_normal_trace, user->clone());
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
    trace->userInfo = user->clone();
    trace->setPen(PenType::NORMALPEN);
    trace->setPenSize(60);  // 60 x 400 / 3840: about 6 pixels wide
    trace->setPenColor(color);
    trace->layerKind = layer;
    page->graphicManager->addGraphic(trace);
    action->traceGraphic = trace;
    return action;
  }

  // A horizontal stroke at height y from x0 to x1, one sample every 10 pixels and 20 ms.
  static void drawAcross(const FActionDrawTracePtr& action, double y, double x0, double x1) {
    int64_t t = 1000;
    action->start(PenPoint(t, QPointF(x0 / 400, y / 300), 0.5));
    for (double x = x0 + 10; x <= x1; x += 10) {
      t += 20;
      action->doing(PenPoint(t, QPointF(x / 400, y / 300), 0.5));
    }
  }

  FUserInfoPtr user;
};

TEST_F(TraceDrawerTest, StrokeDrawsLiveThenEndsInTheCacheAndUndoRemovesIt) {
  auto action = newStroke();
  drawAcross(action, 150, 50, 350);
  settle();
  ASSERT_FALSE(host.tasks.empty());
  EXPECT_EQ(host.tasks.back().first, FDrawerType::doing);
  EXPECT_EQ(host.tasks.back().second, action->traceGraphic);
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::white));  // not committed yet
  EXPECT_EQ(paint(FRedrawModel(FDrawerType::doing, action->traceGraphic)).pixelColor(200, 150),
            QColor(Qt::red));

  host.tasks.clear();
  action->end(PenPoint(2000, QPointF(350.0 / 400, 150.0 / 300), 0.5));
  settle();
  ASSERT_FALSE(host.tasks.empty());
  EXPECT_EQ(host.tasks.front().first, FDrawerType::end);
  EXPECT_EQ(host.tasks.front().second, action->traceGraphic);
  EXPECT_EQ(action->traceGraphic->layerKind, FGraphic::kLayerCommitted);
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::red));
  EXPECT_EQ(cacheAt(200, 100), QColor(Qt::white));
  EXPECT_EQ(paint().pixelColor(200, 150), QColor(Qt::red));

  action->undo();
  settle();
  EXPECT_EQ(host.tasks.back().first, FDrawerType::undo);
  EXPECT_EQ(host.tasks.back().second, nullptr);
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::white));

  action->redo();
  settle();
  EXPECT_EQ(host.tasks.back().first, FDrawerType::redo);
  EXPECT_EQ(host.tasks.back().second, action->traceGraphic);
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::red));
}

TEST_F(TraceDrawerTest, MergedDrawingFeedsEveryStrokeAndShowsTheFirst) {
  auto a = newStroke(Qt::red);
  auto b = newStroke(Qt::blue);
  drawAcross(a, 100, 50, 350);
  drawAcross(b, 200, 50, 350);
  a->pendingPoints.clear();
  b->pendingPoints.clear();
  a->pendingPoints.push_back(PenPoint(5000, QPointF(0.5, 0.5), 0.5));
  b->pendingPoints.push_back(PenPoint(5000, QPointF(0.5, 0.6), 0.5));
  auto message = std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_drawing, a);
  message->traces.push_back(b);
  host.tasks.clear();
  painter->onDoingMessage(message);
  EXPECT_TRUE(a->pendingPoints.empty());
  EXPECT_TRUE(b->pendingPoints.empty());
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].first, FDrawerType::doing);
  EXPECT_EQ(host.tasks[0].second, a->traceGraphic);
}

TEST_F(TraceDrawerTest, EndRedrawsNameLabelsThenTheStrokeOverTheOldPicture) {
  // A label under a later committed graphic: a full recording shows the graphic over it...
  auto label = std::make_shared<SolidRectGraphic>(QRectF(150, 120, 100, 60), Qt::green);
  label->layerKind = FGraphic::kLayerNameLabel;
  page->graphicManager->addGraphic(label);
  auto cover = std::make_shared<SolidRectGraphic>(QRectF(150, 120, 20, 60), Qt::blue);
  cover->layerKind = FGraphic::kLayerCommitted;
  page->graphicManager->addGraphic(cover);
  painter->onStart();
  EXPECT_EQ(cacheAt(160, 130), QColor(Qt::blue));
  // ...and the end of a stroke draws the labels again, then the stroke on top of them.
  auto action = newStroke();
  drawAcross(action, 150, 50, 350);
  settle();
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_end, action));
  EXPECT_EQ(cacheAt(160, 130), QColor(Qt::green));
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::red));
}

// A peer's stroke lies under what arrived after it, also once its replay ends: in the drawing
// order and in the cache picture.
TEST_F(TraceDrawerTest, APeersStrokeEndsUnderWhatArrivedAfterIt) {
  auto action = newStroke(Qt::red, FGraphic::kLayerNormal);
  drawAcross(action, 150, 50, 350);
  settle();
  auto later = std::make_shared<SolidRectGraphic>(QRectF(180, 120, 40, 60), Qt::blue);
  later->layerKind = FGraphic::kLayerCommitted;
  page->graphicManager->addGraphic(later);
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_end, action));
  EXPECT_EQ(action->traceGraphic->layerKind, FGraphic::kLayerCommitted);
  const auto& order = page->graphicManager->mainList;
  const auto trace = std::find(order.begin(), order.end(), action->traceGraphic);
  EXPECT_LT(trace, std::find(order.begin(), order.end(), later));
  EXPECT_EQ(cacheAt(200, 150), QColor(Qt::blue));
  EXPECT_EQ(cacheAt(100, 150), QColor(Qt::red));
}

TEST_F(TraceDrawerTest, PhasesThatNeedAnAreaSkipWithoutTrace) {
  auto action = newStroke();
  action->traceGraphic = nullptr;
  const QImage before = *painter->cacheLayer()->picture();
  for (int code : {T::drawtrace_undo, T::drawtrace_redo, T::drawtrace_invalidate}) {
    host.tasks.clear();
    painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(code, action));
    EXPECT_TRUE(host.tasks.empty()) << code;
  }
  EXPECT_EQ(*painter->cacheLayer()->picture(), before);
}

TEST_F(TraceDrawerTest, StartChangesNothingAndLabelAddAppends) {
  auto action = newStroke();
  const QImage before = *painter->cacheLayer()->picture();
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_start, action));
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_EQ(*painter->cacheLayer()->picture(), before);

  auto label = std::make_shared<SolidRectGraphic>(QRectF(10, 10, 30, 10), Qt::green);
  label->layerKind = FGraphic::kLayerNameLabel;
  page->graphicManager->addGraphic(label);
  painter->onDoingMessage(
      std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_namelabel_add, action));
  ASSERT_EQ(host.tasks.size(), 1u);
  EXPECT_EQ(host.tasks[0].first, FDrawerType::addName);
  EXPECT_EQ(cacheAt(20, 15), QColor(Qt::green));
}

// The view repaints only what the painter says a frame changes: a screen kept across such
// partial frames must equal a frame painted whole, at every step of a stroke, for both pens.
class PartialFrameTest : public TraceDrawerTest, public ::testing::WithParamInterface<PenType> {};

TEST_P(PartialFrameTest, FramesThatRepaintOnlyTheirAreaShowWhatWholeFramesShow) {
  auto other = newStroke(Qt::blue);
  drawAcross(other, 200, 50, 350);
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_drawing, other));
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_end, other));
  QImage screen = paint();
  painter->repaintArea(std::nullopt, false, false);
  const auto frame = [&](const std::optional<FRedrawModel>& model) {
    const auto area = painter->repaintArea(model, false, false);
    QPainter p(&screen);
    if (area) p.setClipRect(area->toAlignedRect());
    painter->getPainter(model, false, false).paint(p, QSizeF(400, 300));
    return area;
  };
  auto action = newStroke(QColor(200, 0, 0, 128));
  action->traceGraphic->setPen(GetParam());
  action->traceGraphic->setPenSize(60);
  int64_t t = 1000;
  action->start(PenPoint(t, QPointF(40.0 / 400, 60.0 / 300), 0.5));
  for (int i = 1; i <= 40; ++i) {
    t += 20;
    // A zigzag that doubles back over itself.
    const double x = 40 + 8 * i - (i % 4 == 3 ? 30 : 0);
    const double y = 60 + 5 * i + (i % 2) * 25;
    action->doing(PenPoint(t, QPointF(x / 400, y / 300), 0.3 + 0.015 * i));
    painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_drawing, action));
    const FRedrawModel model(FDrawerType::doing, action->traceGraphic);
    const auto area = frame(model);
    ASSERT_TRUE(area.has_value());
    // Past the first pieces only the new one is repainted, not the whole stroke (which comes
    // back whole after a frame of the cache alone).
    if (i > 30 && (i - 1) % 7 != 0) {
      EXPECT_LT(area->width(), FCacheRenderer::drawnBound(*action->traceGraphic).width() * 0.8)
          << i;
    }
    ASSERT_EQ(screen, paint(model)) << "step " << i;
    // A frame of the cache alone (a cursor change) in between, every few steps.
    if (i % 7 == 0) {
      frame(std::nullopt);
      ASSERT_EQ(screen, paint()) << "cache frame at " << i;
    }
  }
  painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_end, action));
  frame(FRedrawModel(FDrawerType::end, action->traceGraphic));
  EXPECT_EQ(screen, paint());
  action->undo();
  settle();
  frame(FRedrawModel(FDrawerType::undo, nullptr));
  EXPECT_EQ(screen, paint());
}

// Samples that arrive after the view asked for a frame but before it is painted change the
// stroke outside the area that frame repaints; the next frame repaints that too.
TEST_F(TraceDrawerTest, SamplesThatComeBeforeTheAskedForFrameShowWithTheNextFrame) {
  QImage screen = paint();
  painter->repaintArea(std::nullopt, false, false);
  auto action = newStroke(Qt::red);
  int64_t t = 1000;
  action->start(PenPoint(t, QPointF(30.0 / 400, 0.5), 0.5));
  const FRedrawModel model(FDrawerType::doing, action->traceGraphic);
  const auto step = [&](double x) {
    action->doing(PenPoint(t += 20, QPointF(x / 400, (150 + (int(x) % 40)) / 300.0), 0.5));
    painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(T::drawtrace_drawing, action));
  };
  const auto frame = [&](const std::optional<QRectF>& area) {
    QPainter p(&screen);
    if (area) p.setClipRect(area->toAlignedRect());
    painter->getPainter(model, false, false).paint(p, QSizeF(400, 300));
  };
  for (double x = 50; x <= 350; x += 30) {
    step(x);
    const auto area = painter->repaintArea(model, false, false);
    step(x + 15);  // after the view asked for its frame
    frame(area);
  }
  EXPECT_NE(screen, paint(model));
  frame(painter->repaintArea(model, false, false));
  EXPECT_EQ(screen, paint(model));
}

INSTANTIATE_TEST_SUITE_P(Pens, PartialFrameTest,
                         ::testing::Values(PenType::NORMALPEN, PenType::FOUNTAINPEN_WITHSPEED));

}  // namespace
