#include "painter/f_cache_renderer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "action/f_action_app_generator.h"
#include "action/f_action_delete.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "painter/custom_painter/grid_drawable.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"
#include "utils/freed_memory.h"

namespace {

using T = TRNDrawerMessageType;

// A page of overlapping, half-transparent strokes of three authors, committed one by one through
// the trace drawer, so that the cache is built the way the board builds it.
class CacheRendererTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    setUpBoard(QColor(250, 245, 230));
    page->reload();
    painter->setWhiteboardStatus(&host);
    QImage screen(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&screen);
    painter->getPainter(std::nullopt, false, false).paint(p, QSizeF(400, 300));  // sizes
    const std::vector<QColor> colors = {QColor(200, 0, 0, 140), QColor(0, 120, 0, 160),
                                        QColor(0, 0, 220, 120)};
    for (int i = 0; i < 9; ++i) {
      auto user = std::make_shared<FUserInfo>(std::to_string(100 + i % 3), FRoleType::participant,
                                              "author" + std::to_string(i % 3));
      // Diagonals and waves that cross each other and their neighbours.
      std::vector<PenPoint> samples;
      for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        const double x = 30 + 340 * t;
        const double y = 40 + 25 * i + 80 * std::sin(t * 6.0 + i) * (i % 2 ? 1 : -1);
        samples.emplace_back(1000 + k * 16, QPointF(x / 400, y / 300), 0.5);
      }
      strokes.push_back(commit(user, colors[i % 3], 40 + 20 * (i % 3), samples));
    }
  }

  FActionDrawTracePtr commit(const FUserInfoPtr& user, QColor color, double size,
                             const std::vector<PenPoint>& samples) {
    auto action = FActionAppGenerator::generateActionAs<FActionDrawTrace>(
        page, FActionType::action_normal_trace, user);
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
    trace->userInfo = user;
    trace->setPen(PenType::NORMALPEN);
    trace->setPenSize(size);
    trace->setPenColor(QColor(color.rgb()));
    trace->alpha = color.alpha();
    trace->layerKind = FGraphic::kLayerDrawing;
    trace->setPointList(samples);
    page->graphicManager->addGraphic(trace);
    action->traceGraphic = trace;
    send(T::drawtrace_end, action);
    return action;
  }

  void send(int code, const FActionDrawTracePtr& action) {
    painter->onDoingMessage(std::make_shared<TRNDrawerDrawTraceMsg>(code, action));
  }

  // What a full recording of the page gives.
  QImage fullRecording() const {
    FSimpleDrawLayer layer(400, 300);
    FCacheRenderer renderer;
    renderer.drawAll(layer, painter->backgroundLayer(), page->graphicManager.get());
    return *layer.picture();
  }

  static int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  std::vector<FActionDrawTracePtr> strokes;
};

struct Step {
  int code;
  int stroke;  // index into the page's strokes, bottom first
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class CacheRendererSequenceTest : public CacheRendererTest,
                                  public ::testing::WithParamInterface<Sequence> {};

TEST_P(CacheRendererSequenceTest, EveryStepEqualsAFullRecording) {
  ASSERT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  for (const Step& step : GetParam().steps) {
    send(step.code, strokes[step.stroke]);
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0)
        << GetParam().name << ": code " << step.code << " stroke " << step.stroke;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, CacheRendererSequenceTest,
    ::testing::Values(Sequence{"latest", {{T::drawtrace_undo, 8}, {T::drawtrace_redo, 8}}},
                      Sequence{"middle", {{T::drawtrace_undo, 4}, {T::drawtrace_redo, 4}}},
                      Sequence{"bottom", {{T::drawtrace_undo, 0}, {T::drawtrace_redo, 0}}},
                      Sequence{"invalidate",
                               {{T::drawtrace_invalidate, 8}, {T::drawtrace_invalidate, 3}}},
                      Sequence{"latest three back and forth",
                               {{T::drawtrace_undo, 8},
                                {T::drawtrace_undo, 7},
                                {T::drawtrace_undo, 6},
                                {T::drawtrace_redo, 6},
                                {T::drawtrace_redo, 7},
                                {T::drawtrace_redo, 8}}},
                      Sequence{"interleaved",
                               {{T::drawtrace_undo, 8},
                                {T::drawtrace_undo, 2},
                                {T::drawtrace_redo, 8},
                                {T::drawtrace_undo, 5},
                                {T::drawtrace_redo, 2},
                                {T::drawtrace_undo, 8},
                                {T::drawtrace_redo, 5}}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST_F(CacheRendererTest, TheLatestStrokeIsTakenBackByABlit) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  const size_t kept = renderer.snapshotCount();
  ASSERT_GT(kept, 0u);
  send(T::drawtrace_undo, strokes.back());
  EXPECT_EQ(renderer.snapshotCount(), kept - 1);
  // A middle stroke under others has no usable pixels: it is recorded again in its area, and the
  // kept pixels that this area touches are dropped.
  send(T::drawtrace_undo, strokes[4]);
  EXPECT_LT(renderer.snapshotCount(), kept - 1);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(CacheRendererTest, AreaRecordingOfChangedGraphicsEqualsAFullRecording) {
  // A stroke recoloured and moved, as the edit and transform drawers report it.
  const FGraphicPtr moved = strokes[3]->traceGraphic;
  auto* trace = static_cast<FGraphicTrace*>(moved.get());
  trace->setPenColor(QColor(250, 150, 0));
  trace->transform(Matrix4::translationValues(40, -30));
  painter->rebuildCacheForGraphics(page, {moved});
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  // A graphic removed from the page, then an area with nothing changed.
  page->graphicManager->removeGraphic(strokes[6]->traceGraphic);
  painter->rebuildCacheForGraphics(page, {strokes[6]->traceGraphic});
  painter->rebuildCacheArea(page, QRectF(37.3, 12.8, 150.2, 99.9));
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(CacheRendererTest, ARecordingInBandsOnThePoolEqualsOneInOrder) {
  auto user = std::make_shared<FUserInfo>("200", FRoleType::participant, "many");
  for (int i = 0; i < 40; ++i) {
    std::vector<PenPoint> samples;
    for (int k = 0; k <= 30; ++k)
      samples.emplace_back(k, QPointF((20 + 9 * i + 3 * k) / 400.0, (10 + 9 * k) / 300.0), 0.5);
    strokes.push_back(commit(user, QColor(30 * (i % 8), 90, 255 - 25 * (i % 10), 100 + 3 * i),
                             30 + 5 * (i % 7), samples));
  }
  strokes[2]->traceGraphic->shown = false;  // hidden ones stay out
  ASSERT_GE(page->graphicManager->mainList.size(), FCacheRenderer::kTiledFrom);
  painter->rebuildCache(page);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  // The bounds filed from the bands serve the next area recording.
  send(T::drawtrace_undo, strokes[20]);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(CacheRendererTest, BandsFittedToACrowdedStripEqualARecordingInOrder) {
  // Every stroke in a few rows near the bottom: the band edges crowd there.
  QThreadPool pool;
  pool.setMaxThreadCount(4);
  painter->cacheRenderer().setThreadPool(&pool);
  auto user = std::make_shared<FUserInfo>("200", FRoleType::participant, "crowd");
  for (int i = 0; i < 30; ++i) {
    std::vector<PenPoint> samples;
    for (int k = 0; k <= 30; ++k)
      samples.emplace_back(k, QPointF((10 + 12 * k + i) / 400.0, (262 + (k * 7 + i) % 25) / 300.0),
                           0.5);
    strokes.push_back(
        commit(user, QColor(20 * (i % 12), 200 - 5 * i, 90, 90 + 4 * i), 12 + i % 5, samples));
  }
  painter->rebuildCache(page);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  painter->cacheRenderer().setThreadPool(FCacheRenderer::recordingPool());
}

TEST_F(CacheRendererTest, AGraphicTheCacheNeverDrewIsFoundByAnAreaRecording) {
  auto stray = std::make_shared<SolidRectGraphic>(QRectF(100, 100, 50, 50), Qt::magenta);
  page->graphicManager->addGraphic(stray);
  painter->rebuildCacheArea(page, QRectF(90, 90, 80, 80));
  EXPECT_EQ(cacheAt(120, 120), QColor(Qt::magenta));
  EXPECT_TRUE(painter->graphicIndex().contains(stray.get()));
}

// A peer's shape, read and filed under what came after it before anything drew it: shapes build
// the outline behind their bound only when drawn, and the area recorded for it must still be
// where it draws.
TEST_F(CacheRendererTest, AShapeNeverDrawnThatIsShownUnderAnotherIsRecordedWhole) {
  struct Case {
    const char* name;
    std::function<FGraphicPtr()> make;
  };
  const Case cases[] = {
      {"circle",
       [] {
         auto g = std::make_shared<FGraphicCircle>();
         g->setCircle(0.1, 0.75, 0.5);
         g->setShapeType(2);
         g->setStrokeColor(QColor("#F44336"));
         g->setStrokeSize(6);
         return g;
       }},
      {"line",
       [] {
         auto g = std::make_shared<FGraphicLine>();
         g->points = g->transformedPoints = {QPointF(0.55, 0.3), QPointF(0.9, 0.8)};
         g->setStrokeColor(QColor("#2196F3"));
         g->setStrokeSize(12);
         return g;
       }},
      {"arrow",
       [] {
         auto g = std::make_shared<FGraphicArrowLine>();
         g->setPathPoint(0, QPointF(0.5, 0.2));
         g->setPathPoint(1, QPointF(0.9, 0.6));
         g->lineType = LineType::SOLID_DOUBLE;
         g->setStrokeColor(QColor("#FFEB3B"));
         g->setStrokeSize(10);
         return g;
       }},
      {"hexagon",
       [] {
         auto g = std::make_shared<FGraphicHexagon>();
         g->setPathPoint({0.6, 0.3}, {0.75, 0.3}, {0.8, 0.5}, {0.75, 0.7}, {0.6, 0.7}, {0.55, 0.5});
         g->setStrokeColor(QColor("#9C27B0"));
         g->setStrokeSize(8);
         return g;
       }},
  };
  for (const auto& c : cases) {
    const FGraphicPtr shape = c.make();
    shape->gid = std::string("g_") + c.name;
    shape->setCanvasSize(400, 300);
    page->graphicManager->addGraphic(shape);
    // Filed after it before its end is drawn, away from it: in the corner where an outline that
    // was never built lies.
    auto later = std::make_shared<SolidRectGraphic>(QRectF(0, 0, 12, 12), Qt::magenta);
    later->gid = std::string("g_after_") + c.name;
    page->graphicManager->addGraphic(later);
    painter->updateCacheForVisibility(page, shape, shape->getBound());
    painter->appendToCache(page, later);
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0) << c.name;
  }
}

// A peer's translucent stroke read in a burst: the graphic before it in the burst changes an area
// that the stroke crosses, so that area's recording draws the stroke before the stroke's own end
// adds it. Drawn over itself it would show twice as opaque.
TEST_F(CacheRendererTest, AStrokeAnEarlierRecordingDrewIsNotDrawnOverItself) {
  auto user = std::make_shared<FUserInfo>("400", FRoleType::participant, "burst");
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
  trace->userInfo = user;
  trace->setPen(PenType::NORMALPEN);
  trace->setPenSize(30);
  trace->setPenColor(QColor(255, 255, 255));
  trace->alpha = 127;
  std::vector<PenPoint> samples;
  for (int k = 0; k <= 20; ++k)
    samples.emplace_back(1000 + k * 16, QPointF((40 + 15 * k) / 400.0, (250 - 8 * k) / 300.0), 0.5);
  trace->setPointList(samples);
  trace->layerKind = FGraphic::kLayerCommitted;
  page->graphicManager->addGraphic(trace);
  painter->rebuildCacheArea(page, QRectF(0, 0, 400, 300));
  ASSERT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  painter->appendToCache(page, trace);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

// A stroke shown through its visibility while a recording since it arrived, or since it was
// undone, drew it already (its end or redo came after another message recorded its area): it is
// not drawn over itself either.
TEST_F(CacheRendererTest, AStrokeShownAfterARecordingDrewItIsNotDrawnOverItself) {
  for (const bool undoneFirst : {false, true}) {
    SCOPED_TRACE(undoneFirst ? "redone" : "committed under a later graphic");
    const auto& stroke = strokes.back();
    if (undoneFirst) {
      send(T::drawtrace_undo, stroke);
      stroke->traceGraphic->shown = true;
    }
    painter->rebuildCacheArea(page, QRectF(0, 0, 400, 300));
    ASSERT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
    painter->updateCacheForVisibility(page, stroke->traceGraphic, stroke->traceGraphic->getBound());
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  }
}

// The latest strokes of a session, each with its author's label beside its start, committed the
// way the board commits them: the label is filed when the stroke starts, the stroke's end draws
// the labels and the stroke, and the label's arrival draws the labels once more.
class LabelledStrokesTest : public CacheRendererTest {
 protected:
  void SetUp() override {
    CacheRendererTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      const double y = 80 + 45 * i;
      auto label = std::make_shared<SolidRectGraphic>(QRectF(40 + 30 * i, y - 24, 64, 24),
                                                      QColor(0, 90 + 60 * i, 200));
      label->layerKind = FGraphic::kLayerNameLabel;
      page->graphicManager->addGraphic(label);
      labels.push_back(label);
      auto user = std::make_shared<FUserInfo>(std::to_string(300 + i), FRoleType::participant,
                                              "labelled" + std::to_string(i));
      std::vector<PenPoint> samples;
      for (int k = 0; k <= 40; ++k)
        samples.emplace_back(
            2000 + k * 16,
            QPointF((100 + 30 * i + 6 * k) / 400.0, (y + 40 * std::sin(k / 7.0)) / 300.0), 0.5);
      strokes.push_back(commit(user, QColor(120, 40 * i, 160, 150), 30, samples));
      send(T::drawtrace_namelabel_add, strokes.back());
    }
  }

  // What the checker's delete does once the label's three seconds are over.
  void expire(const FGraphicPtr& label) {
    label->shown = false;
    auto del = std::make_shared<FActionDelete>(page);
    del->setGraphics({label});
    del->isDeleteGraphic = true;
    painter->onDoingMessage(std::make_shared<FSimpleDrawerMsg>(T::delete_end, FDrawerData(del)));
  }

  std::vector<FGraphicPtr> labels;
};

struct LabelStep {
  enum Kind { undo, redo, expire } kind;
  int index;  // of the labelled stroke (or its label), 0 to 2, the latest is 2
};

struct LabelSequence {
  const char* name;
  std::vector<LabelStep> steps;
};

void PrintTo(const LabelSequence& s, std::ostream* os) { *os << s.name; }

class LabelledSequenceTest : public LabelledStrokesTest,
                             public ::testing::WithParamInterface<LabelSequence> {};

TEST_P(LabelledSequenceTest, UndoAndRedoAreBlitsThatEqualAFullRecording) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  ASSERT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  for (const LabelStep& step : GetParam().steps) {
    const size_t kept = renderer.snapshotCount();
    const auto& stroke = strokes[strokes.size() - 3 + step.index];
    switch (step.kind) {
      case LabelStep::undo:
        send(T::drawtrace_undo, stroke);
        EXPECT_EQ(renderer.snapshotCount(), kept - 1) << "taken back by its kept pixels";
        break;
      case LabelStep::redo:
        send(T::drawtrace_redo, stroke);
        EXPECT_EQ(renderer.snapshotCount(), kept + 1) << "drawn on top, its pixels kept";
        break;
      case LabelStep::expire:
        expire(labels[step.index]);
        EXPECT_EQ(renderer.snapshotCount(), kept) << "the kept pixels outlive the label";
        break;
    }
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0)
        << GetParam().name << ": step " << int(step.kind) << " of " << step.index;
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelledSequenceTest,
                         ::testing::Values(LabelSequence{"latest back and forth",
                                                         {{LabelStep::undo, 2},
                                                          {LabelStep::redo, 2}}},
                                           LabelSequence{"three back and forth",
                                                         {{LabelStep::undo, 2},
                                                          {LabelStep::undo, 1},
                                                          {LabelStep::undo, 0},
                                                          {LabelStep::redo, 0},
                                                          {LabelStep::redo, 1},
                                                          {LabelStep::redo, 2}}},
                                           LabelSequence{"after the labels expired",
                                                         {{LabelStep::expire, 0},
                                                          {LabelStep::expire, 1},
                                                          {LabelStep::expire, 2},
                                                          {LabelStep::undo, 2},
                                                          {LabelStep::undo, 1},
                                                          {LabelStep::redo, 1},
                                                          {LabelStep::redo, 2}}},
                                           LabelSequence{"labels expire while taken back",
                                                         {{LabelStep::undo, 2},
                                                          {LabelStep::undo, 1},
                                                          {LabelStep::expire, 2},
                                                          {LabelStep::expire, 1},
                                                          {LabelStep::redo, 1},
                                                          {LabelStep::expire, 0},
                                                          {LabelStep::redo, 2},
                                                          {LabelStep::undo, 2}}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// What happens before labels expire, and whether each expiry is a blit of the pixels kept
// under the label: untouched, those pixels hold; where something was recorded again over the
// label, or the page was rebuilt, or another label lying over it left first, they no longer do.
struct LabelExpiry {
  enum Before { nothing, undoRedoOwner, undoOwner, strokeOver, recordedOver, rebuilt } before;
  bool overlapping;  // a fourth labelled stroke whose label lies over the latest one's
  std::vector<std::pair<int, bool>> expiries;  // label index, taken back by a blit
  const char* name;
};

void PrintTo(const LabelExpiry& c, std::ostream* os) { *os << c.name; }

class LabelExpiryTest : public LabelledStrokesTest,
                        public ::testing::WithParamInterface<LabelExpiry> {
 protected:
  // Its label overlaps the one of the latest stroke.
  void addOverlappingStroke() {
    const QRectF below = labels[2]->getBound();
    auto label = std::make_shared<SolidRectGraphic>(below.translated(30, 12), QColor(200, 120, 0));
    label->layerKind = FGraphic::kLayerNameLabel;
    page->graphicManager->addGraphic(label);
    labels.push_back(label);
    auto user = std::make_shared<FUserInfo>("399", FRoleType::participant, "overlapping");
    std::vector<PenPoint> samples;
    for (int k = 0; k <= 30; ++k)
      samples.emplace_back(5000 + k * 16,
                           QPointF((below.right() + 30 + 5 * k) / 400.0,
                                   (below.bottom() + 12 + 20 * std::cos(k / 5.0)) / 300.0),
                           0.5);
    strokes.push_back(commit(user, QColor(10, 160, 160, 170), 24, samples));
    send(T::drawtrace_namelabel_add, strokes.back());
  }

  // Crosses the latest label, with no label of its own.
  void strokeOverLatestLabel() {
    const QRectF over = labels[2]->getBound();
    auto user = std::make_shared<FUserInfo>("398", FRoleType::participant, "crossing");
    std::vector<PenPoint> samples;
    for (int k = 0; k <= 30; ++k)
      samples.emplace_back(
          6000 + k * 16,
          QPointF((over.left() - 20 + 4 * k) / 400.0, (over.top() - 10 + 1.5 * k) / 300.0), 0.5);
    strokes.push_back(commit(user, QColor(90, 20, 20, 200), 14, samples));
  }
};

TEST_P(LabelExpiryTest, EachExpiryEqualsAFullRecording) {
  const LabelExpiry& c = GetParam();
  FCacheRenderer& renderer = painter->cacheRenderer();
  const auto owner = strokes.back();
  if (c.overlapping) addOverlappingStroke();
  switch (c.before) {
    case LabelExpiry::nothing:
      break;
    case LabelExpiry::undoRedoOwner:
      for (int i = 0; i < 3; ++i) {
        send(T::drawtrace_undo, owner);
        send(T::drawtrace_redo, owner);
      }
      break;
    case LabelExpiry::undoOwner:
      send(T::drawtrace_undo, owner);
      break;
    case LabelExpiry::strokeOver:
      strokeOverLatestLabel();
      break;
    case LabelExpiry::recordedOver:
      renderer.drawArea(*painter->cacheLayer(), painter->backgroundLayer(), *page->graphicManager,
                        labels[2]->getBound().adjusted(10, 5, -10, -5));
      break;
    case LabelExpiry::rebuilt:
      painter->rebuildCache(page);
      break;
  }
  for (const auto& [index, blit] : c.expiries) {
    const size_t before = renderer.labelsTakenBack();
    const size_t snapshots = renderer.snapshotCount();
    expire(labels[index]);
    EXPECT_EQ(renderer.labelsTakenBack(), before + (blit ? 1 : 0)) << c.name << ": " << index;
    EXPECT_EQ(renderer.snapshotCount(), snapshots) << "the kept pixels outlive the label";
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0)
        << c.name << ": label " << index;
    EXPECT_FALSE(painter->isRebuilding());
  }
  // What is kept for undo still gives a full recording's pixels.
  send(T::drawtrace_undo, strokes.back());
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0) << c.name;
  send(T::drawtrace_redo, strokes.back());
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelExpiryTest,
    ::testing::Values(
        LabelExpiry{LabelExpiry::nothing, false, {{2, true}, {1, true}, {0, true}}, "untouched"},
        LabelExpiry{LabelExpiry::undoRedoOwner, false, {{2, true}}, "after_undo_and_redo"},
        LabelExpiry{LabelExpiry::undoOwner, false, {{2, true}}, "while_its_stroke_is_undone"},
        LabelExpiry{LabelExpiry::strokeOver, false, {{2, true}, {1, true}}, "stroke_drawn_over"},
        LabelExpiry{LabelExpiry::recordedOver, false, {{2, false}, {1, true}}, "recorded_over"},
        LabelExpiry{LabelExpiry::rebuilt, false, {{2, false}, {0, false}}, "page_rebuilt"},
        LabelExpiry{LabelExpiry::nothing, true, {{2, true}, {3, false}}, "lower_overlap_first"},
        LabelExpiry{LabelExpiry::nothing, true, {{3, true}, {2, false}}, "upper_overlap_first"}),
    [](const auto& info) { return std::string(info.param.name); });

// A label shown before the stroke it belongs to is drawn (the user's gesture ended while the
// drawers were still at a redo of a peer's stroke under it): the redo brings back only the labels
// the picture holds, and the new label's expiry leaves nothing of it.
TEST_F(LabelledStrokesTest, ALabelShownBeforeItsStrokeIsDrawnLeavesNothingWhenItExpires) {
  const auto& under = strokes.back();
  send(T::drawtrace_undo, under);
  auto label = std::make_shared<SolidRectGraphic>(QRectF(220, 150, 64, 24), QColor(30, 180, 80));
  label->layerKind = FGraphic::kLayerNameLabel;
  page->graphicManager->addGraphic(label);
  send(T::drawtrace_redo, under);
  auto user = std::make_shared<FUserInfo>("390", FRoleType::participant, "late label");
  std::vector<PenPoint> samples;
  for (int k = 0; k <= 20; ++k)
    samples.emplace_back(7000 + k * 16, QPointF((60 + 12 * k) / 400.0, 260 / 300.0), 0.5);
  strokes.push_back(commit(user, QColor(200, 30, 30), 8, samples));
  send(T::drawtrace_namelabel_add, strokes.back());
  ASSERT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  expire(label);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(LabelledStrokesTest, ALabelsExpiryChangesOnlyItsOwnArea) {
  const QImage before = *painter->cacheLayer()->picture();
  const QRect own = labels[1]->getBound().toAlignedRect().adjusted(-3, -3, 3, 3);
  expire(labels[1]);
  const QImage after = *painter->cacheLayer()->picture();
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      ++changed;
      EXPECT_TRUE(own.contains(x, y)) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(differingPixels(after, fullRecording()), 0);
  EXPECT_FALSE(painter->isRebuilding());
}

// Each label was drawn over the kept pixels of the strokes below it: its expiry puts back what
// they held under it rather than recording them again, and taking those strokes back after it
// still gives a full recording.
TEST_F(LabelledStrokesTest, ALabelsExpiryLeavesThePixelsKeptForUndoByABlit) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  const size_t recorded = renderer.snapshotAreasRecorded();
  for (int i = 2; i >= 0; --i) {
    const size_t taken = renderer.labelsTakenBack();
    expire(labels[i]);
    EXPECT_EQ(renderer.labelsTakenBack(), taken + 1) << i;
    EXPECT_EQ(renderer.snapshotAreasRecorded(), recorded) << i;
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0) << i;
  }
  for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
    const size_t kept = renderer.snapshotCount();
    send(T::drawtrace_undo, *it);
    EXPECT_EQ(renderer.snapshotCount(), kept - 1) << "taken back by its kept pixels";
    EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0)
        << strokes.rend() - it - 1;
  }
}

// A page large enough that the painter records it on the workers, with the old picture shown
// until the new one is ready.
class AsyncRebuildTest : public CacheRendererTest {
 protected:
  void SetUp() override {
    CacheRendererTest::SetUp();
    const auto user = std::make_shared<FUserInfo>("200", FRoleType::participant, "many");
    for (int i = 0;
         FCacheRenderer::recordingCost(page->graphicManager.get()) < FCacheRenderer::kAsyncFromCost;
         ++i) {
      std::vector<PenPoint> samples;
      for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        samples.emplace_back(
            1000 + k * 16,
            QPointF((20 + 360 * t) / 400, (20 + 7 * i + 30 * std::cos(t * 9 + i)) / 300), 0.5);
      }
      strokes.push_back(
          commit(user, QColor(40 * (i % 6), 90, 250 - 20 * (i % 9), 150), 20, samples));
    }
    host.tasks.clear();
  }

  bool waitForRebuild() {
    return QTest::qWaitFor([this] { return !painter->isRebuilding(); }, 10000);
  }
  // A wide stroke of another author across the page, committed while a rebuild runs.
  auto commitLateStroke() {
    const auto user = std::make_shared<FUserInfo>("300", FRoleType::participant, "late");
    std::vector<PenPoint> samples;
    for (int k = 0; k <= 20; ++k)
      samples.emplace_back(2000 + k * 16, QPointF((50 + 15 * k) / 400.0, (250 - 9 * k) / 300.0),
                           0.5);
    return commit(user, QColor(250, 120, 0, 200), 60, samples);
  }
  int recreateTasks() const {
    return int(std::count_if(host.tasks.begin(), host.tasks.end(),
                             [](const auto& t) { return t.first == FDrawerType::reCreate; }));
  }
};

TEST_F(AsyncRebuildTest, TheNewPictureEqualsAFullRecordingAndTheOldOneStaysUntilThen) {
  const qint64 before = painter->cacheLayer()->picture()->cacheKey();
  strokes[2]->traceGraphic->shown = false;  // changed outside any drawer: only a rebuild shows it
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  EXPECT_EQ(painter->cacheLayer()->picture()->cacheKey(), before);
  ASSERT_TRUE(waitForRebuild());
  EXPECT_EQ(recreateTasks(), 1);  // one frame asked for the new picture
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(AsyncRebuildTest, ARebuildThatANewerOneSupersededNeverShows) {
  painter->onStart();  // records stroke 5 shown
  strokes[5]->traceGraphic->shown = false;
  painter->onStart();  // records it hidden
  ASSERT_TRUE(waitForRebuild());
  // Whatever the first one painted was dropped: one picture came in, the newer one.
  QTest::qWait(50);
  EXPECT_EQ(recreateTasks(), 1);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(AsyncRebuildTest, InputDuringARebuildIsDrawnOnceItEnds) {
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  // Undo of a middle stroke, a new stroke, undo and redo of the latest: all while it runs.
  send(T::drawtrace_undo, strokes[4]);
  const auto late = commitLateStroke();
  send(T::drawtrace_undo, strokes.back());
  send(T::drawtrace_redo, strokes.back());
  send(T::drawtrace_undo, strokes[7]);
  ASSERT_TRUE(painter->isRebuilding());
  ASSERT_TRUE(waitForRebuild());
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  // And the cache keeps following the page afterwards.
  send(T::drawtrace_undo, late);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

// The copies for the workers are taken a few graphics per pass of the event loop: what changes
// before its slice (and after) is in the new picture all the same.
TEST_F(AsyncRebuildTest, ChangesBetweenTheSlicesOfTheCopyAreInTheNewPicture) {
  ASSERT_GE(strokes.size(), 12u);
  painter->cacheRenderer().setCopySlice(4);
  const qint64 before = painter->cacheLayer()->picture()->cacheKey();
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  // The first slice only is copied; the old picture shows meanwhile.
  EXPECT_EQ(painter->cacheLayer()->picture()->cacheKey(), before);
  send(T::drawtrace_undo, strokes[10]);  // not copied yet
  send(T::drawtrace_undo, strokes[1]);   // copied already
  QCoreApplication::processEvents();     // one slice more
  send(T::drawtrace_redo, strokes[10]);
  const auto late = commitLateStroke();
  send(T::drawtrace_undo, strokes.back());
  ASSERT_TRUE(painter->isRebuilding());
  EXPECT_EQ(painter->cacheLayer()->picture()->cacheKey(), before);
  ASSERT_TRUE(waitForRebuild());
  EXPECT_EQ(recreateTasks(), 1);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  send(T::drawtrace_undo, late);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(AsyncRebuildTest, ANewerRebuildDropsOneStillCopying) {
  painter->cacheRenderer().setCopySlice(4);
  painter->onStart();
  strokes[5]->traceGraphic->shown = false;  // outside any drawer: only the newer one shows it
  painter->onStart();
  ASSERT_TRUE(waitForRebuild());
  QTest::qWait(50);
  EXPECT_EQ(recreateTasks(), 1);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

// Once the workers are done, the strokes take up the paths they drew a few at a time, over
// several passes of the event loop, before the new picture is put in place. A stroke changed
// between those passes keeps its own bound, where hit tests find it, and the new picture and the
// recordings that follow it stay full ones.
TEST_F(AsyncRebuildTest, AStrokeChangedWhileThePathsAreTakenUpKeepsItsOwnBound) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  renderer.setCopySlice(1);
  QThreadPool workers;
  workers.setMaxThreadCount(2);
  renderer.setThreadPool(&workers);
  // As a stroke of a joined history lies on its page.
  const auto last = strokes.back()->traceGraphic;
  last->layerKind = FGraphic::kLayerCommitted;
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  // The workers ran and are done: the strokes are taking up their paths, one per pass.
  bool workersRan = false, changedMeanwhile = false;
  int passesAfterWorkers = 0;
  QRectF movedBound;
  QElapsedTimer clock;
  clock.start();
  while (painter->isRebuilding() && clock.elapsed() < 10000) {
    QCoreApplication::processEvents();
    if (workers.activeThreadCount() > 0) {
      workersRan = true;
      continue;
    }
    if (!workersRan || changedMeanwhile || ++passesAfterWorkers < 4 || !painter->isRebuilding())
      continue;
    // Down the page: where the workers drew it no longer holds.
    std::vector<PenPoint> moved = last->points.vector();
    for (auto& sample : moved) sample.point.ry() += 0.3;
    last->setPointList(moved);
    movedBound = last->getBound();
    renderer.graphicsChanged(*painter->cacheLayer(), painter->backgroundLayer(),
                             *page->graphicManager, {last});
    changedMeanwhile = true;
  }
  renderer.setThreadPool(FCacheRenderer::recordingPool());
  ASSERT_FALSE(painter->isRebuilding());
  ASSERT_TRUE(changedMeanwhile);
  // Hit tests and selections find it where it is.
  EXPECT_EQ(last->getBound(), movedBound);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
  // Hidden in the area the renderer holds for it: gone from every pixel.
  last->shown = false;
  renderer.visibilityChanged(*painter->cacheLayer(), painter->backgroundLayer(),
                             *page->graphicManager, last, FCacheRenderer::drawnBound(*last));
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(AsyncRebuildTest, APatternBackgroundRecordedOnTheWorkersEqualsOneRecordedHere) {
  auto grid = std::make_shared<GridDrawable>();
  grid->setBgColor(QColor(240, 250, 235));
  page->background = grid;
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  // Changed meanwhile: the workers paint the copy taken when the rebuild began, and the frame
  // asked for by the change brings the new colour.
  grid->setBgColor(QColor(10, 10, 10));
  ASSERT_TRUE(waitForRebuild());
  FSimpleDrawLayer expected(400, 300);
  auto before = std::make_shared<GridDrawable>();
  before->setBgColor(QColor(240, 250, 235));
  QPainter* canvas = expected.beginRecord();
  before->draw(*canvas, QSizeF(400, 300));
  expected.endRecord();
  EXPECT_EQ(differingPixels(*painter->backgroundLayer()->picture(), *expected.picture()), 0);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), fullRecording()), 0);
}

TEST_F(AsyncRebuildTest, AFrameDuringAResizeShowsTheOldPictureScaled) {
  host.canvas = QSizeF(200, 150);
  painter->onStart();
  ASSERT_TRUE(painter->isRebuilding());
  QImage frame(200, 150, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::black);
  {
    QPainter p(&frame);
    painter->getPainter(FRedrawModel(FDrawerType::reCreate, nullptr), false, false)
        .paint(p, QSizeF(200, 150));
  }
  QImage scaled = painter->cacheLayer()->picture()->scaled(200, 150, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
  // The old picture, smoothly scaled: close to Qt's own scaling, nowhere black.
  int far = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const QColor a = frame.pixelColor(x, y), b = scaled.pixelColor(x, y);
      far += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) > 60;
    }
  EXPECT_LT(far, 200 * 150 / 50);
  ASSERT_TRUE(waitForRebuild());
  EXPECT_EQ(painter->cacheLayer()->width(), 200);
}

// Every frame while the page is recorded for a new size shows the old picture smoothly scaled,
// scaled once (not at each frame), and scaled again once something is drawn into it meanwhile.
TEST_F(AsyncRebuildTest, FramesDuringAResizeShowTheOldPictureScaledAsItIsNow) {
  struct Case {
    const char* name;
    QSizeF size;
    bool resizeFrame;  // the frame that takes the new paint size; else a rebuild asked for it
  };
  const Case cases[] = {
      {"smaller, through the resize frame", {200, 150}, true},
      {"larger, through a rebuild", {360, 280}, false},
  };
  const auto frame = [&](const QSizeF& size, bool resize) {
    QImage out(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    painter->getPainter(FRedrawModel(FDrawerType::reCreate, nullptr), false, resize).paint(p, size);
    return out;
  };
  const auto oldScaled = [&](const QSizeF& size) {
    return painter->cacheLayer()->picture()->scaled(size.toSize(), Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
  };
  for (const Case& c : cases) {
    host.canvas = c.size;
    if (!c.resizeFrame) painter->onStart();
    const QImage first = frame(c.size, c.resizeFrame);
    ASSERT_TRUE(painter->isRebuilding()) << c.name;
    EXPECT_EQ(differingPixels(first, oldScaled(c.size)), 0) << c.name;
    EXPECT_EQ(differingPixels(frame(c.size, false), first), 0) << c.name << ", next frame";
    // A stroke drawn into the old picture while the rebuild runs shows in the next frame.
    commitLateStroke();
    if (painter->isRebuilding()) {
      EXPECT_EQ(differingPixels(frame(c.size, false), oldScaled(c.size)), 0)
          << c.name << ", after a stroke";
    }
    ASSERT_TRUE(waitForRebuild()) << c.name;
    EXPECT_EQ(painter->cacheLayer()->width(), c.size.width()) << c.name;
  }
}

// A page built while another one shows (a joined history), its strokes recorded on the workers
// in parts as they come; once the page shows, its whole recording takes the parts up when the
// page only grew meanwhile, and records it from scratch otherwise. Either way the picture is a
// full recording of the page.
struct BuiltPageCase {
  const char* name;
  // What happens to the page after its first part is recorded, before it shows.
  std::function<void(FGraphicManager& store)> meanwhile;
  bool takenUp;
};

void PrintTo(const BuiltPageCase& c, std::ostream* os) { *os << c.name; }

class BuiltPageTest : public CacheRendererTest,
                      public ::testing::WithParamInterface<BuiltPageCase> {
 protected:
  // Generous: a sanitized build on a busy machine records a page of hundreds in tens of seconds.
  bool waitForRebuild() {
    return QTest::qWaitFor([this] { return !painter->isRebuilding(); }, 90000);
  }
  // Strokes that cross each other, half transparent, so that their order shows in the pixels.
  void addStrokes(FGraphicManager& store, int from, int count) {
    const auto user = std::make_shared<FUserInfo>("400", FRoleType::participant, "joined");
    for (int i = from; i < from + count; ++i) {
      std::vector<PenPoint> samples;
      for (int k = 0; k <= 30; ++k) {
        const double t = k / 30.0;
        samples.emplace_back(1000 + k * 16,
                             QPointF((10 + 380 * t) / 400,
                                     (150 + 120 * std::sin(t * 5 + i * 0.37) * std::cos(i)) / 300),
                             0.5);
      }
      auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
      trace->userInfo = user;
      trace->setPen(PenType::NORMALPEN);
      trace->setPenSize(8 + i % 5 * 4);
      trace->setPenColor(QColor(37 * i % 256, 90 + i % 7 * 20, 250 - 13 * i % 200));
      trace->alpha = 90 + i % 4 * 40;
      trace->layerKind = FGraphic::kLayerCommitted;
      trace->setPointList(samples);
      store.addGraphic(trace);
    }
  }
  // A second page on a grid, not shown yet.
  FPagePtr gridPage() {
    const auto page = host.manager->generatePage();
    grid = std::make_shared<GridDrawable>();
    grid->setBgColor(QColor(240, 250, 235));
    page->background = grid;
    return page;
  }
  // Shows that page and waits for its recording.
  bool show(const FPagePtr& page) {
    host.manager->selectPage(1);
    page->setPainter(painter);
    page->reload();
    painter->onStart();
    return painter->isRebuilding() && waitForRebuild();
  }
  // The grid alone, and the page recorded whole over it.
  void recordWhole(const FGraphicManager& store, FSimpleDrawLayer& background,
                   FSimpleDrawLayer& expected) {
    grid->draw(*background.beginRecord(), QSizeF(400, 300));
    background.endRecord();
    FCacheRenderer().drawAll(expected, &background, &store);
  }
  std::shared_ptr<GridDrawable> grid;
};

TEST_P(BuiltPageTest, ShowsAsAFullRecording) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  const auto next = gridPage();
  FGraphicManager& store = *next->graphicManager;
  const int first = int(FCacheRenderer::kPrerecordPart) + 44;
  addStrokes(store, 0, first);
  painter->prerecordPage(next);
  ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.prerecordedCount() == size_t(first); }, 90000));
  addStrokes(store, first, 70);  // fewer than a part: left for the whole recording
  painter->prerecordPage(next);
  GetParam().meanwhile(store);
  addStrokes(store, first + 70, 30);
  ASSERT_TRUE(show(next));
  EXPECT_EQ(renderer.prerecordsTakenUp(), GetParam().takenUp ? 1u : 0u);
  FSimpleDrawLayer background(400, 300), expected(400, 300);
  recordWhole(store, background, expected);
  EXPECT_EQ(differingPixels(*painter->backgroundLayer()->picture(), *background.picture()), 0);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), *expected.picture()), 0);
  // The cache follows the page from there: a middle stroke hidden, recorded in its area.
  const auto middle = store.mainList[size_t(first) / 2];
  middle->shown = false;
  renderer.visibilityChanged(*painter->cacheLayer(), painter->backgroundLayer(), store, middle,
                             FCacheRenderer::drawnBound(*middle));
  FSimpleDrawLayer after(400, 300);
  FCacheRenderer().drawAll(after, &background, &store);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), *after.picture()), 0);
}

// Strokes that came faster than the parts were recorded go in parts of a bounded size, one after
// another, before and after the page is shown, and it shows as a full recording. What each part
// let go goes back to the system before the next.
TEST_F(BuiltPageTest, ManyStrokesAtOnceGoInBoundedPartsAndShowAsAFullRecording) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  const size_t requestsBefore = freedMemoryRequests();
  const auto next = gridPage();
  FGraphicManager& store = *next->graphicManager;
  const int count = int(FCacheRenderer::kPrerecordPartMost) * 2 + 100;
  addStrokes(store, 0, count);
  painter->prerecordPage(next);
  ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.prerecordedCount() > 0; }, 90000));
  // One part or, on a slow loop, two by now; never all at once.
  EXPECT_EQ(renderer.prerecordedCount() % FCacheRenderer::kPrerecordPartMost, 0u);
  // The next part follows by itself; the last hundred, fewer than a part, wait to be shown.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return renderer.prerecordedCount() == 2 * FCacheRenderer::kPrerecordPartMost; },
      90000));
  EXPECT_GE(freedMemoryRequests() - requestsBefore, 2u);
  // More than a part comes before the page is shown: what is left goes in parts too.
  addStrokes(store, count, int(FCacheRenderer::kPrerecordPartMost) + 50);
  ASSERT_TRUE(show(next));
  EXPECT_EQ(renderer.prerecordsTakenUp(), 1u);
  FSimpleDrawLayer background(400, 300), expected(400, 300);
  recordWhole(store, background, expected);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), *expected.picture()), 0);
}

// A trim of freed memory holds every malloc arena, the UI thread's too, for longer than a frame
// on a large heap: what the parts of a page being built let go goes back once the page is in.
TEST_F(BuiltPageTest, ItsPartsFreedMemoryGoesBackOnceThePageIsIn) {
  FCacheRenderer& renderer = painter->cacheRenderer();
  const auto next = gridPage();
  FGraphicManager& store = *next->graphicManager;
  const size_t requests = freedMemoryRequests();
  const size_t trims = freedMemoryTrims();
  addStrokes(store, 0, int(FCacheRenderer::kPrerecordPartMost) * 2);
  painter->prerecordPage(next);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return renderer.prerecordedCount() == 2 * FCacheRenderer::kPrerecordPartMost; },
      90000));
  EXPECT_GE(freedMemoryRequests() - requests, 2u);
  // A trim asked for would have run by now.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(freedMemoryTrims(), trims);
  ASSERT_TRUE(show(next));
  EXPECT_EQ(renderer.prerecordsTakenUp(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return freedMemoryTrims() > trims; }, 60000));
  FSimpleDrawLayer background(400, 300), expected(400, 300);
  recordWhole(store, background, expected);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), *expected.picture()), 0);
}

// The UI thread hands the workers of a whole recording one task, and that one starts the rest:
// each start wakes or makes a thread, and making one waits for the address space while the
// other threads map memory. The picture is the full recording all the same.
TEST_F(BuiltPageTest, TheUiThreadHandsTheWorkersOneTask) {
  QThreadPool workers;
  workers.setMaxThreadCount(6);
  FCacheRenderer& renderer = painter->cacheRenderer();
  renderer.setThreadPool(&workers);
  const auto next = gridPage();
  FGraphicManager& store = *next->graphicManager;
  addStrokes(store, 0, 6 * 64 + 10);  // a chunk of paths for each worker
  ASSERT_TRUE(show(next));
  EXPECT_EQ(renderer.lastRebuildStats().startedByCaller, 1);
  FSimpleDrawLayer background(400, 300), expected(400, 300);
  recordWhole(store, background, expected);
  EXPECT_EQ(differingPixels(*painter->cacheLayer()->picture(), *expected.picture()), 0);
  renderer.setThreadPool(FCacheRenderer::recordingPool());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltPageTest,
    ::testing::Values(BuiltPageCase{"OnlyGrew", [](FGraphicManager&) {}, true},
                      BuiltPageCase{
                          "ARecordedStrokeLeft",
                          [](FGraphicManager& store) { store.removeGraphic(store.mainList[7]); },
                          false},
                      BuiltPageCase{"TheLastRecordedStrokeLeft",
                                    [](FGraphicManager& store) {
                                      store.removeGraphic(
                                          store.mainList[FCacheRenderer::kPrerecordPart + 43]);
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<BuiltPageCase>& info) { return info.param.name; });

}  // namespace
