#include "painter/f_cache_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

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

TEST_F(CacheRendererTest, AGraphicTheCacheNeverDrewIsFoundByAnAreaRecording) {
  auto stray = std::make_shared<SolidRectGraphic>(QRectF(100, 100, 50, 50), Qt::magenta);
  page->graphicManager->addGraphic(stray);
  painter->rebuildCacheArea(page, QRectF(90, 90, 80, 80));
  EXPECT_EQ(cacheAt(120, 120), QColor(Qt::magenta));
  EXPECT_TRUE(painter->graphicIndex().contains(stray.get()));
}

}  // namespace
