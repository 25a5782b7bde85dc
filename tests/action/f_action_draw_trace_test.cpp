/*
 * Follows a pen stroke from pointer-down to its place among the committed graphics. The action and
 * the drawer share one trace: start, move and end record samples and post messages, while drain
 * plays the drawer and calls the matching update hook, which feeds pendingPoints to the pen,
 * commits the trace or switches its visibility. Results of the drawer's work can therefore be
 * checked only after drain or a direct hook call. The other tests cover sample filtering,
 * pressure, name labels, remote and replayed strokes, and running without a painter.
 */
#include "action/f_action_draw_trace.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/pen/normal_bezier_pen.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"
#include "tests/graphic/stroke_coverage.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

class FActionDrawTraceTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // 1024 x 512 pixels: 2 pixels are exactly 1/512 of the width.
    GlobalDataManager::instance().setDrawerWidth(1024);
    GlobalDataManager::instance().setDrawerHeight(512);
    page = std::make_shared<FPage>();
    page->id = "p_656667_1";
    page->setPainter(painter);
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  }

  // What the trace gesture does at pointer-down, without starting the action.
  FActionDrawTracePtr newStroke(PenType pen = PenType::NORMALPEN, double size = 30) {
    // The code used for creation differs from the type the action reports: getType answers
    // action_drawtrace.
    auto action = FActionAppGenerator::generateActionAs<FActionDrawTrace>(
        page, FActionType::action_normal_trace, user->clone());
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
    trace->userInfo = user->clone();
    trace->setPen(pen);
    trace->setPenSize(size);
    trace->setCanvasSize(3840, 2160);
    // The stroke begins in the drawing layer and stays there until updateEnd moves it to the
    // committed one.
    trace->layerKind = FGraphic::kLayerDrawing;
    page->graphicManager->addGraphic(trace);
    action->traceGraphic = trace;
    return action;
  }

  // Turns pixels into fractions of the page, so the divisors must match the drawer size set in
  // SetUp: px(256, 256, 0) gives the point (0.25, 0.5). A time of 0 means that the sample has no
  // time stamp.
  static PenPoint px(double x, double y, int64_t t, std::optional<double> pressure = 0.5) {
    return PenPoint(t, QPointF(x / 1024, y / 512), pressure);
  }

  // The gesture's pointer move.
  static void move(const FActionDrawTracePtr& action, const PenPoint& p) {
    // An invalidated action must receive no more samples, and setting the state to doing below
    // would bring it back to life.
    if (action->state == FAction::kStateInvalidated) return;
    action->state = FAction::kStateDoing;
    action->onDoing(p);
  }

  // What the trace drawer does with the messages posted since the last call.
  void drain() {
    // The index handled survives between calls, so each message is played once however often a
    // test drains. A test that clears painter->messages must also reset handled, or later messages
    // would be skipped.
    for (; handled < painter->messages.size(); ++handled) {
      auto* trace = dynamic_cast<TRNDrawerDrawTraceMsg*>(painter->messages[handled].get());
      if (!trace) continue;
      // Reading the front needs a message with at least one action in its list.
      const auto& first = trace->traces.front();
      switch (trace->type) {
        case T::drawtrace_drawing:
          // A drawing message holds a list of actions, and each of them has its own pending
          // samples to feed. The other cases use the first action alone.
          for (const auto& a : trace->traces) a->updateDoing();
          break;
        case T::drawtrace_end:
          first->updateEnd();
          break;
        case T::drawtrace_undo:
          first->updateUndo();
          break;
        case T::drawtrace_redo:
          first->updateRedo();
          break;
        case T::drawtrace_invalidate:
          first->updateInvalidate();
          break;
        default:
          break;
      }
    }
  }

  // Tests take the message count before a step and pass it here, so that posts from earlier steps
  // do not disturb the comparison.
  std::vector<int> typesSince(size_t from) const {
    std::vector<int> types;
    for (size_t i = from; i < painter->messages.size(); ++i)
      types.push_back(painter->messages[i]->type);
    return types;
  }

  // The image has the drawer's size, so its pixels line up with the coordinates given to px. It
  // starts transparent, which lets a pixel's alpha alone tell ink from background.
  static QImage render(FGraphic& g) {
    QImage img(1024, 512, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    g.draw(p);
    return img;
  }

  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FPagePtr page;
  FUserInfoPtr user;
  size_t handled = 0;
};

TEST_F(FActionDrawTraceTest, FactoryBuildsItUnderTheNormalTraceCode) {
  auto action = newStroke();
  ASSERT_TRUE(action);
  EXPECT_EQ(action->getType(), FActionType::action_drawtrace);
  // Searching backwards from position 0 makes this a prefix test. The counter is 1 only if no
  // action was generated earlier from the same generator.
  EXPECT_EQ(action->id->rfind("p_656667_1_a_1_", 0), 0u);
  EXPECT_TRUE(action->isSend2Remote);
  const auto actions = page->actionManager->getActions();
  EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end());
  EXPECT_EQ(action->getGraphic(), action->traceGraphic);
}

TEST_F(FActionDrawTraceTest, SampleFilterBoundaries) {
  const double step = 2.0;  // pixels
  struct Case {
    const char* name;
    double dx;
    int64_t t;
    bool accepted;
  } cases[] = {
      {"exactly 2.0 px and 15 ms", step, 1015, true},
      {"closer than 2.0 px", step - 1.0 / 1024, 1100, false},
      {"sooner than 15 ms", step, 1014, false},
      {"no time stamp skips the time filter", step, 0, true},
      {"far and late", 40, 2000, true},
  };
  // All samples lie on one row, so dx is the whole distance. With the last accepted sample at 1000
  // ms, a time of 1015 is exactly 15 ms later and passes, while 1014 is one short and fails.
  for (const auto& c : cases) {
    auto action = newStroke();
    action->start(px(100, 100, 990));
    move(action, px(100, 100, 1000));  // the first move passes even where the press was
    ASSERT_EQ(action->traceGraphic->points.size(), 2u);
    move(action, px(100 + c.dx, 100, c.t));
    // The press sample is counted in points but not in pendingPoints. An accepted second move
    // therefore gives 3 and 2, a rejected one 2 and 1.
    EXPECT_EQ(action->traceGraphic->points.size(), c.accepted ? 3u : 2u) << c.name;
    EXPECT_EQ(action->pendingPoints.size(), c.accepted ? 2u : 1u) << c.name;
  }
}

TEST_F(FActionDrawTraceTest, PressureFromSpeed) {
  struct Case {
    double lastPressure, d, t, want;
  } cases[] = {
      {0.5, 30, 20, 0.495},
      {0.5, 150, 15, 0.25},  // limited below
      {0.8, 15, 15, 0.8},    // limited above
      {0.3, 0, 20, 0.52},    // standing still raises it
  };
  // The expected values follow last - (d * 1.5 / t - 2.2) * 0.1. For 30 px in 20 ms that is 0.5 -
  // (2.25 - 2.2) * 0.1 = 0.495. The second row would reach -0.78 and is held at 0.25, the third
  // would reach 0.87 and is held at 0.8.
  for (const auto& c : cases) {
    FActionDrawTrace action(page);
    action.lastPoint = px(100, 100, 1000, c.lastPressure);
    // The sample brings its own pressure of 0.9, which is none of the expected results, so a
    // calculation that leaves it alone is noticed.
    PenPoint s = px(100 + c.d, 100, 1000 + int64_t(c.t), 0.9);
    action.calculatePressure(s);
    EXPECT_NEAR(*s.pressure, c.want, 1e-12) << c.d << " px in " << c.t << " ms";
  }
  // Without a time stamp on either sample, or without a last sample, the pressure stays.
  FActionDrawTrace action(page);
  // No last sample is set yet, so there is no speed to work from.
  PenPoint s = px(130, 100, 1020, 0.9);
  action.calculatePressure(s);
  EXPECT_EQ(*s.pressure, 0.9);
  action.lastPoint = px(100, 100, 0, 0.5);
  action.calculatePressure(s);
  EXPECT_EQ(*s.pressure, 0.9);
  // A last sample without pressure counts as 1.0.
  action.lastPoint = px(100, 100, 1000, std::nullopt);
  // 60 px in 15 ms gives 6, and 1.0 - (6 - 2.2) * 0.1 = 0.62.
  PenPoint fast = px(160, 100, 1015, 0.9);
  action.calculatePressure(fast);
  EXPECT_NEAR(*fast.pressure, 1.0 - (60 * 1.5 / 15 - 2.2) * 0.1, 1e-12);
}

TEST_F(FActionDrawTraceTest, PenDecidesWhereTheAcceptedPressureComesFrom) {
  auto fountain = newStroke(PenType::FOUNTAINPEN_WITHSPEED);
  fountain->start(px(100, 100, 990));
  move(fountain, px(100, 100, 1000, 0.5));  // first: keeps its own
  move(fountain, px(130, 100, 1020, 0.9));
  EXPECT_NEAR(*fountain->traceGraphic->points.back().pressure, 0.495, 1e-12);

  // This pen ignores both speed and the new sample's 0.9, and carries on the pressure of the
  // sample accepted before it.
  auto normal = newStroke(PenType::NORMALPEN);
  normal->start(px(100, 100, 990));
  move(normal, px(100, 100, 1000, 0.5));
  move(normal, px(130, 100, 1020, 0.9));
  EXPECT_EQ(*normal->traceGraphic->points.back().pressure, 0.5);  // the last accepted one's

  // The speed pen cannot measure speed without time stamps, so here the sample's own pressure
  // survives.
  auto untimed = newStroke(PenType::FOUNTAINPEN_WITHSPEED);
  untimed->start(px(100, 100, 0));
  move(untimed, px(100, 100, 0, 0.5));
  move(untimed, px(130, 100, 0, 0.9));
  EXPECT_EQ(*untimed->traceGraphic->points.back().pressure, 0.9);
}

TEST_F(FActionDrawTraceTest, StrokeBecomesACommittedTrace) {
  auto action = newStroke(PenType::NORMALPEN, 30);
  const auto trace = action->traceGraphic;
  const size_t first = painter->messages.size();
  action->start(px(100, 200, 1000));
  EXPECT_TRUE(trace->isDrawing);
  int64_t t = 1000;
  // x runs from 100 to 900 in steps of 50, which makes 17 moves. The 16 ms between them is just
  // enough to pass the time filter, so none is dropped.
  for (double x = 100; x <= 900; x += 50)
    move(action, px(x, 200 + 40 * std::sin(x / 100), t += 16));
  drain();
  EXPECT_TRUE(action->pendingPoints.empty());
  action->end(px(900, 250, t + 16));
  EXPECT_FALSE(trace->isDrawing);
  EXPECT_EQ(trace->layerKind, FGraphic::kLayerDrawing);  // until the drawer takes the end
  drain();

  EXPECT_EQ(trace->layerKind, FGraphic::kLayerCommitted);
  const auto& store = *page->graphicManager;
  EXPECT_NE(std::find(store.mainList.begin(), store.mainList.end(), trace), store.mainList.end());
  EXPECT_TRUE(store.drawingList.empty());
  EXPECT_EQ(action->state, FAction::kStateEnded);
  // One press and 17 accepted moves make 18. The pointer-up sample is not added to points,
  // although the pen's path runs on to it.
  ASSERT_EQ(trace->points.size(), 18u);
  ASSERT_EQ(trace->transformedPoints().size(), 18u);

  // Path and bounds: the pen ended at the pointer-up sample; the bound holds every sample.
  const QPointF end = trace->pen().path.currentPosition();
  EXPECT_NEAR(end.x(), 900, 1e-9);
  EXPECT_NEAR(end.y(), 250, 1e-9);
  const QRectF bound = trace->getBound();
  for (const auto& p : trace->points) {
    const QPointF q(p.point.x() * 1024, p.point.y() * 512);
    EXPECT_TRUE(bound.contains(q)) << q.x() << "," << q.y();
  }
  // Hit tests read the transformed samples.
  EXPECT_TRUE(trace->intersect(QPointF(120, 180), QPointF(180, 260)));
  EXPECT_FALSE(trace->intersect(QPointF(100, 400), QPointF(900, 500)));
  QPainterPath lasso;
  // The small ellipse is centred on the sample at x = 500, where the sine argument is 500 / 100 =
  // 5.
  lasso.addEllipse(QPointF(500, 200 + 40 * std::sin(5.0)), 10, 10);
  EXPECT_TRUE(trace->intersectPath(lasso));

  // Ink along the stroke, which runs through the midpoints of its samples; none away from it.
  const QImage img = render(*trace);
  EXPECT_GT(trace->pen().width, 6);
  // Consecutive samples are averaged because the curve need not touch the samples themselves. The
  // alpha limit of 200 asks for solid ink rather than a faint edge.
  for (size_t i = 0; i + 1 < trace->points.size(); ++i) {
    const QPointF mid = (trace->points[i].point + trace->points[i + 1].point) / 2;
    const QPoint at(int(mid.x() * 1024), int(mid.y() * 512));
    EXPECT_GT(qAlpha(img.pixel(at)), 200) << at.x() << "," << at.y();
  }
  EXPECT_EQ(qAlpha(img.pixel(500, 400)), 0);

  // Own posts, then the status pair and the send message.
  const std::vector<int> phases = typesSince(first);
  EXPECT_EQ(phases.front(), T::drawtrace_start);
  EXPECT_EQ(std::count(phases.begin(), phases.end(), T::drawtrace_drawing), 17);
  // The order matters here: the trace ends before its label is added, then the two status messages
  // follow, and sending to the remote side comes last.
  const std::vector<int> tail(phases.end() - 5, phases.end());
  EXPECT_EQ(tail, (std::vector<int>{T::drawtrace_end, T::drawtrace_namelabel_add,
                                    T::update_clear_item_status, T::update_undo_redo_item_status,
                                    T::send_remote_action}));
}

TEST_F(FActionDrawTraceTest, LocalAuthorGetsALabelShownAtTheEnd) {
  // A fixed clock makes the label's time exact. It is moved on by one second before end, so the
  // final check shows that ts is taken at the end of the stroke and not at its start.
  NameLabelChecker::setClock([] { return int64_t(1'700'000'000'000); });
  auto action = newStroke();
  action->start(px(100, 100, 1000));
  const auto label = action->nameLabel;
  ASSERT_TRUE(label);
  EXPECT_EQ(label->ownerGid, action->traceGraphic->gid);
  EXPECT_FALSE(label->shown);
  EXPECT_EQ(label->name, "Ann");
  EXPECT_EQ(page->graphicManager->getNameLableGraphicById(action->traceGraphic->gid), label);
  move(action, px(300, 300, 1100));
  NameLabelChecker::setClock([] { return int64_t(1'700'000'001'000); });
  action->end(px(300, 300, 1200));
  EXPECT_TRUE(label->shown);
  EXPECT_EQ(label->ts, 1'700'000'001'000);

  // The same user drawing again within 3.1 s gets no second label.
  auto next = newStroke();
  // The clock still stands at the end of the first stroke, so no time has passed and the new label
  // is refused.
  next->start(px(400, 100, 2000));
  EXPECT_FALSE(next->nameLabel);
  const auto types = typesSince(0);
  EXPECT_EQ(std::count(types.begin(), types.end(), T::drawtrace_namelabel_add), 1);
}

TEST_F(FActionDrawTraceTest, AuthorsReadFromMessagesGetNoLabelWhileDrawing) {
  // Each round sets one flag on the user that belongs to this action alone, because newStroke
  // clones the fixture's user.
  for (bool cached : {false, true}) {
    auto action = newStroke();
    (cached ? action->userInfo->isCacheMsg : action->userInfo->isRemoteMode) = true;
    action->start(px(100, 100, 1000));
    EXPECT_FALSE(action->nameLabel) << cached;
  }
  EXPECT_TRUE(page->graphicManager->nameLabelList.empty());
}

TEST_F(FActionDrawTraceTest, ReplayedStrokeOfARemoteAuthorShowsItsLabelAtOnce) {
  auto action = newStroke();
  action->userInfo->isRemoteMode = true;
  action->traceGraphic->setNameLabelStartPointF(0.25, 0.5);
  action->traceGraphic->setPointList({px(256, 256, 0), px(300, 200, 0)});
  action->async();
  ASSERT_TRUE(action->nameLabel);
  EXPECT_TRUE(action->nameLabel->shown);
  EXPECT_EQ(action->nameLabel->ownerGid, action->traceGraphic->gid);
  // The label's start point is given as fractions and stored in pixels: 0.25 * 1024 = 256 and 0.5
  // * 512 = 256.
  EXPECT_EQ(action->nameLabel->position, QPointF(256, 256));
  const auto types = typesSince(0);
  // On replay the label is already marked as shown, so no separate message announces it.
  EXPECT_EQ(std::count(types.begin(), types.end(), T::drawtrace_namelabel_add), 0);
}

TEST_F(FActionDrawTraceTest, FountainStrokeThroughTheActionIsInkedWithoutHoles) {
  auto action = newStroke(PenType::FOUNTAINPEN_WITHSPEED, 60);
  action->start(px(100, 250, 1000, 0.5));
  int64_t t = 1000;
  std::vector<QPointF> centres;
  for (int i = 0; i <= 80; ++i) {
    // Speeding up and slowing down, so the pressure swings.
    const double x = 100 + i * 10 + 3 * std::sin(i * 0.5);
    const double y = 250 + 120 * std::sin(i * 0.12);
    t += 16;
    move(action, px(x, y, t, 0.5));
    if (action->lastPoint) centres.push_back(QPointF(x, y));
    // Draining after every fifth move hands the pen its samples in batches, and the joins between
    // batches must not leave gaps in the ink.
    if (i % 5 == 0) drain();
  }
  action->end(px(905, 250, t + 16));
  drain();
  const auto trace = action->traceGraphic;
  const QImage img = render(*trace);

  const PieceCoverage cover = pieceCoverage(img, trace->pen().path);
  // Zero holes would also hold for an empty path, so a minimum of covered places is required
  // first.
  EXPECT_GT(cover.covered, 2000);
  EXPECT_EQ(cover.holes, 0);
  // The nib lies up and to the left of each sample.
  for (size_t i = 1; i + 1 < trace->points.size(); ++i) {
    const auto& s = trace->points[i];
    // h is half the pen width scaled by the sample's pressure. With a width of 8 and a pressure of
    // 0.5, h is 2 and the probed pixel lies 1 px left of the sample and 0.2 px above it.
    const double h = trace->pen().width * *s.pressure / 2;
    const QPointF c(s.point.x() * 1024 - 0.5 * h, s.point.y() * 512 - 0.1 * h);
    EXPECT_GT(qAlpha(img.pixel(int(c.x()), int(c.y()))), 0) << i;
  }
}

TEST_F(FActionDrawTraceTest, UpdateDoingFeedsThePendingSamplesOnce) {
  auto action = newStroke(PenType::NORMALPEN, 30);
  action->start(px(100, 100, 1000));
  move(action, px(200, 100, 1020));
  move(action, px(300, 100, 1040));
  const auto rect = action->updateDoing();
  ASSERT_TRUE(rect);
  // Pieces from the start to the midpoint (250, 100), grown by the pen size and then by 5.
  EXPECT_NEAR(rect->left(), 100 - 30 - 5, 1e-9);
  // The edges come to 65 and 285. The right one stops short of the sample at 300 because the curve
  // reaches only halfway to the newest sample until another one follows.
  EXPECT_NEAR(rect->right(), 250 + 30 + 5, 1e-9);
  EXPECT_TRUE(action->pendingPoints.empty());
  EXPECT_FALSE(action->updateDoing());  // nothing left to feed
}

TEST_F(FActionDrawTraceTest, UpdateDoingThatMustWaitRepaintsNothingAndKeepsTheSamples) {
  auto action = newStroke(PenType::FOUNTAINPEN_WITHSPEED, 30);
  action->start(px(100, 100, 1000));
  // While the hold lasts, work that needs the action's lock is queued instead of run.
  auto hold = action->lock->hold();
  move(action, px(200, 100, 1020));
  EXPECT_TRUE(action->pendingPoints.empty());  // the append waits behind the hold
  EXPECT_FALSE(action->updateDoing());
  // Releasing runs the queue at once and in order. If the update ran before the append, the new
  // sample would remain in pendingPoints.
  hold.release();
  // The append ran first, then the queued update fed it to the pen.
  EXPECT_TRUE(action->pendingPoints.empty());
  // The press and the one move: waiting has neither lost nor doubled a sample.
  EXPECT_EQ(action->traceGraphic->points.size(), 2u);
}

TEST_F(FActionDrawTraceTest, UndoAndRedoToggleShown) {
  auto action = newStroke();
  action->start(px(100, 100, 1000));
  move(action, px(300, 300, 1100));
  action->end(px(300, 300, 1200));
  drain();
  const auto trace = action->traceGraphic;
  size_t from = painter->messages.size();
  action->undo();
  EXPECT_EQ(typesSince(from), (std::vector<int>{T::drawtrace_undo, T::update_clear_item_status,
                                                T::update_undo_redo_item_status}));
  EXPECT_TRUE(trace->shown);  // the drawer hides it
  drain();
  EXPECT_FALSE(trace->shown);
  EXPECT_EQ(action->state, FAction::kStateEnded);

  from = painter->messages.size();
  action->redo();
  EXPECT_EQ(typesSince(from), (std::vector<int>{T::drawtrace_redo, T::update_clear_item_status,
                                                T::update_undo_redo_item_status}));
  drain();
  EXPECT_TRUE(trace->shown);
  EXPECT_EQ(action->state, FAction::kStateRedone);

  const auto r = action->updateUndo();
  ASSERT_TRUE(r);
  // The hook answers with the area to repaint, which is the trace's bound widened by 5 on each
  // side.
  EXPECT_EQ(*r, trace->getBound().adjusted(-5, -5, 5, 5));
  EXPECT_EQ(action->updateInvalidate(), r);
  EXPECT_FALSE(trace->shown);
}

TEST_F(FActionDrawTraceTest, InvalidateLeavesTheTraceAndPostsOnlyTheStatusPair) {
  auto action = newStroke();
  action->start(px(100, 100, 1000));
  const size_t from = painter->messages.size();
  action->invalidate();
  // Invalidating posts no trace message, so the drawer is not told to hide the stroke and it stays
  // visible.
  EXPECT_EQ(typesSince(from),
            (std::vector<int>{T::update_clear_item_status, T::update_undo_redo_item_status}));
  EXPECT_TRUE(action->traceGraphic->shown);
  move(action, px(300, 300, 1100));  // the gesture stops feeding an invalidated action
  EXPECT_EQ(action->traceGraphic->points.size(), 1u);
}

TEST_F(FActionDrawTraceTest, ReplayedStrokeEndsWithoutBeingSentBack) {
  auto action = newStroke();
  action->userInfo->isRemoteMode = true;
  action->traceGraphic->setPointList({px(100, 100, 0), px(300, 200, 0)});
  // Marks the stroke as still open, so the check after async proves that replay closes it.
  action->traceGraphic->isDrawing = true;
  action->async();
  EXPECT_FALSE(action->traceGraphic->isDrawing);
  // Compared with a local end, the undo/redo status and the send message are absent; sending would
  // return the stroke to where it came from.
  ASSERT_EQ(typesSince(0), (std::vector<int>{T::drawtrace_end, T::update_clear_item_status}));
  const auto* end = dynamic_cast<TRNDrawerDrawTraceMsg*>(painter->messages[0].get());
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->isRemoteMode);
  drain();
  EXPECT_EQ(action->traceGraphic->layerKind, FGraphic::kLayerCommitted);
}

TEST_F(FActionDrawTraceTest, RemoteAuthorsMessagesCarryTheRemoteFlag) {
  auto action = newStroke();
  action->userInfo->isRemoteMode = true;
  action->start(px(100, 100, 1000));
  move(action, px(300, 300, 1100));
  action->end(px(300, 300, 1200));
  // The flag must be on the start, drawing and end messages alike, so the whole list is checked
  // and not just the last entry.
  for (const auto& m : painter->messages) {
    if (dynamic_cast<TRNDrawerDrawTraceMsg*>(m.get())) {
      EXPECT_TRUE(m->isRemoteMode) << m->type;
    }
  }
  const auto types = typesSince(0);
  EXPECT_EQ(std::count(types.begin(), types.end(), T::drawtrace_namelabel_add), 0);
}

TEST_F(FActionDrawTraceTest, WithoutAPainterTheStepsStillRun) {
  page->setPainter(nullptr);
  auto action = newStroke();
  action->start(px(100, 100, 1000));
  move(action, px(300, 300, 1100));
  action->end(px(300, 300, 1200));
  EXPECT_TRUE(painter->messages.empty());
  EXPECT_EQ(action->state, FAction::kStateEnded);
  // With no drawer to call updateDoing, the accepted move stays pending. The press was never in
  // this list.
  EXPECT_EQ(action->pendingPoints.size(), 1u);
  // Samples are transformed as they are accepted, so both are present without any help from the
  // drawer.
  EXPECT_EQ(action->traceGraphic->transformedPoints().size(), 2u);
}

TEST_F(FActionDrawTraceTest, OtherValuesThanSamplesAreIgnored) {
  auto action = newStroke();
  action->start(Json{{"start", 1}});
  EXPECT_TRUE(action->traceGraphic->points.empty());
  EXPECT_TRUE(painter->messages.empty());
  action->start(px(100, 100, 1000));
  action->doing(std::string("move"));
  EXPECT_EQ(action->traceGraphic->points.size(), 1u);
  // Ending without a sample leaves endPoint empty, yet the end is still posted and the stroke is
  // committed like any other.
  action->end();  // the gesture stopping mid-stroke
  EXPECT_FALSE(action->endPoint);
  drain();
  EXPECT_EQ(action->traceGraphic->layerKind, FGraphic::kLayerCommitted);
}

TEST_F(FActionDrawTraceTest, ReleaseEmptiesTheTraceButLeavesItStored) {
  auto action = newStroke();
  action->start(px(100, 100, 1000));
  move(action, px(300, 300, 1100));
  action->end(px(300, 300, 1200));
  drain();
  action->release();
  EXPECT_TRUE(action->traceGraphic->points.empty());
  EXPECT_TRUE(action->traceGraphic->transformedPoints().empty());
  // Only the sample lists are emptied. The page still finds the same object under its gid, so code
  // that looks it up must cope with a trace without points.
  EXPECT_EQ(page->graphicManager->getGraphicById(action->traceGraphic->gid), action->traceGraphic);
}

TEST_F(FActionDrawTraceTest, WithoutATraceTheHooksAnswerNothing) {
  // Built directly and not by the generator, so traceGraphic is null. Each hook must answer with
  // nothing, and release must return without touching a trace.
  FActionDrawTrace action(page);
  EXPECT_FALSE(action.updateEnd());
  EXPECT_FALSE(action.updateUndo());
  EXPECT_FALSE(action.updateRedo());
  EXPECT_FALSE(action.updateDoing());
  action.release();
}

}  // namespace
