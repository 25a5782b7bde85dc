#include "painter/f_live_stroke_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <cmath>
#include <string>
#include <vector>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class LiveStrokeLayerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    GlobalDataManager::instance().setDrawerWidth(kWidth);
    GlobalDataManager::instance().setDrawerHeight(kHeight);
    // Something under the stroke in every colour, as a cache picture has.
    backdrop = QImage(kWidth + 2, kHeight + 2, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(5);
    for (int y = 0; y < backdrop.height(); ++y)
      for (int x = 0; x < backdrop.width(); ++x)
        backdrop.setPixel(x, y,
                          ((x / 7 + y / 5) % 3 == 0) ? 0xff000000u | rng.generate() : 0xffffffffu);
  }

  static std::shared_ptr<FGraphicTrace> newTrace(PenType pen, double size, QColor color) {
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
    trace->setPen(pen);
    trace->setPenSize(size);
    trace->setPenColor(color);
    trace->isDrawing = true;
    return trace;
  }

  // The backdrop with the whole stroke drawn on it as a frame without the layer draws it.
  QImage direct(FGraphicTrace& trace, QPointF origin) const {
    QImage image = backdrop;
    QPainter p(&image);
    p.translate(origin);
    trace.draw(p);
    return image;
  }

  QImage throughLayer(FLiveStrokeLayer& layer, QPointF origin, bool* drawn) const {
    QImage image = backdrop;
    QPainter p(&image);
    p.translate(origin);
    QRectF changed;
    *drawn = layer.draw(p, &changed);
    return image;
  }

  QImage backdrop;
};

struct StrokeCase {
  const char* name;
  PenType pen;
  double size;
  QColor color;
  QPointF origin;
};

class LiveStrokeEquality : public LiveStrokeLayerTest,
                           public ::testing::WithParamInterface<StrokeCase> {};

// After every sample, and at a canvas origin within a pixel, the layer shows exactly what
// stroking the whole path shows, for a stroke that doubles back over itself.
TEST_P(LiveStrokeEquality, EveryStepEqualsTheWholeStroke) {
  const StrokeCase c = GetParam();
  auto trace = newTrace(c.pen, c.size, c.color);
  FLiveStrokeLayer layer;
  QRandomGenerator rng(17);
  QPointF at(60, 150);
  int64_t t = 1000;
  PenPoint first(t, QPointF(at.x() / kWidth, at.y() / kHeight), 0.5);
  trace->addPoint(first);
  trace->moveTo(first.clone());
  int partial = 0;
  for (int i = 1; i <= 120; ++i) {
    // Forward in a zigzag, with a sharp turn back every few samples.
    at += QPointF(i % 9 == 0 ? -25 : 3 + rng.bounded(4), (i % 2 ? 1 : -1) * rng.bounded(12));
    at.setY(std::clamp(at.y(), 20.0, 280.0));
    t += 8;
    PenPoint sample(t, QPointF(at.x() / kWidth, at.y() / kHeight), 0.2 + 0.006 * i);
    trace->addPoint(sample);
    const int before = trace->pen().path.elementCount();
    if (c.pen == PenType::NORMALPEN)
      trace->pen().lineTo(sample.clone());
    else
      trace->moveTo(sample.clone());
    const QRectF changed = layer.update(trace, QSizeF(kWidth, kHeight), 1.0);
    ASSERT_FALSE(changed.isEmpty()) << i;
    if (i > 1) {
      // What changed is the new piece from the end it continues, as far as the stroke reaches
      // around it (half its width and the anti-aliased fringe), in whole pixels.
      const QPainterPath& path = trace->pen().path;
      QPolygonF ends;
      for (int k = before - 1; k < path.elementCount(); ++k) ends << QPointF(path.elementAt(k));
      const QRectF piece = ends.boundingRect();
      const double reach = (c.pen == PenType::NORMALPEN ? trace->pen().width / 2 : 0) + 2 + 1;
      EXPECT_TRUE(piece.adjusted(-reach, -reach, reach, reach).contains(changed)) << i;
    }
    const QRectF whole = trace->getBound();
    if (i > 20 && changed.width() < whole.width() * 0.5) ++partial;
    bool drawn = false;
    const QImage shown = throughLayer(layer, c.origin, &drawn);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(shown, direct(*trace, c.origin)) << "step " << i;
  }
  // Past its first pieces the stroke is brought up to date where it grew, not whole.
  EXPECT_GT(partial, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Pens, LiveStrokeEquality,
    ::testing::Values(
        StrokeCase{"Opaque", PenType::NORMALPEN, 60, QColor(200, 0, 0), QPointF(0, 0)},
        StrokeCase{"WideTranslucent", PenType::NORMALPEN, 240, QColor(0, 90, 200, 120),
                   QPointF(0, 0)},
        StrokeCase{"WithinAPixel", PenType::NORMALPEN, 30, QColor(20, 160, 20, 200),
                   QPointF(0.5, 0.25)},
        StrokeCase{"Fountain", PenType::FOUNTAINPEN_WITHSPEED, 120, QColor(0, 0, 0), QPointF(0, 0)},
        StrokeCase{"FountainTranslucentWithinAPixel", PenType::FOUNTAINPEN_WITHSPEED, 200,
                   QColor(120, 0, 160, 100), QPointF(1.5, 0.75)}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

TEST_F(LiveStrokeLayerTest, ACanvasThatDoesNotMapPixelsOneToOneIsLeftToTheCaller) {
  auto trace = newTrace(PenType::NORMALPEN, 60, Qt::red);
  PenPoint a(1000, QPointF(0.2, 0.5), 0.5), b(1010, QPointF(0.6, 0.5), 0.5);
  trace->addPoint(a);
  trace->moveTo(a.clone());
  trace->addPoint(b);
  trace->pen().lineTo(b.clone());
  FLiveStrokeLayer layer;
  layer.update(trace, QSizeF(kWidth, kHeight), 1.0);
  QImage image = backdrop;
  QPainter p(&image);
  p.rotate(10);
  QRectF changed;
  EXPECT_FALSE(layer.draw(p, &changed));
  p.resetTransform();
  p.scale(2, 2);
  EXPECT_FALSE(layer.draw(p, &changed));
  p.end();
  EXPECT_EQ(image, backdrop);
}

TEST_F(LiveStrokeLayerTest, AnotherStrokeOrAPathStartedAnewIsDrawnWholeAndTheOldOneCleared) {
  auto first = newTrace(PenType::NORMALPEN, 60, Qt::red);
  for (int i = 0; i < 10; ++i) {
    PenPoint s(1000 + i, QPointF(0.1 + 0.02 * i, 0.2), 0.5);
    first->addPoint(s);
    i == 0 ? (void)first->moveTo(s.clone()) : (void)first->pen().lineTo(s.clone());
  }
  FLiveStrokeLayer layer;
  layer.update(first, QSizeF(kWidth, kHeight), 1.0);
  EXPECT_TRUE(layer.holds(first.get()));
  auto second = newTrace(PenType::NORMALPEN, 60, Qt::blue);
  for (int i = 0; i < 10; ++i) {
    PenPoint s(1000 + i, QPointF(0.1 + 0.02 * i, 0.8), 0.5);
    second->addPoint(s);
    i == 0 ? (void)second->moveTo(s.clone()) : (void)second->pen().lineTo(s.clone());
  }
  const QRectF firstBound = layer.bound();
  const QRectF changed = layer.update(second, QSizeF(kWidth, kHeight), 1.0);
  EXPECT_TRUE(changed.contains(firstBound));
  EXPECT_TRUE(layer.holds(second.get()));
  bool drawn = false;
  EXPECT_EQ(throughLayer(layer, QPointF(), &drawn), direct(*second, QPointF()));
  // The same stroke rebuilt from its samples (a new pixel scale) is drawn anew too.
  second->setPointList(second->points);
  EXPECT_FALSE(layer.update(second, QSizeF(kWidth, kHeight), 1.0).isEmpty());
  EXPECT_TRUE(layer.update(second, QSizeF(kWidth, kHeight), 1.0).isEmpty());
  EXPECT_EQ(throughLayer(layer, QPointF(), &drawn), direct(*second, QPointF()));
}

TEST_F(LiveStrokeLayerTest, AFarPointChangesOnlyWhatLiesOnTheCanvas) {
  auto trace = newTrace(PenType::NORMALPEN, 60, Qt::red);
  FLiveStrokeLayer layer;
  const std::vector<QPointF> at = {{0.2, 0.5}, {0.4, 0.5}, {1.0e12, -1.0e12}, {0.6, 0.6}};
  for (size_t i = 0; i < at.size(); ++i) {
    PenPoint s(1000 + int64_t(i) * 20, at[i], 0.5);
    trace->addPoint(s);
    i == 0 ? (void)trace->moveTo(s.clone()) : (void)trace->pen().lineTo(s.clone());
    const QRectF changed = layer.update(trace, QSizeF(kWidth, kHeight), 1.0);
    // (Qt may refuse a piece that far out: then nothing changed.)
    EXPECT_TRUE(changed.isEmpty() || QRectF(-1, -1, kWidth + 2, kHeight + 2).contains(changed))
        << i;
  }
  bool drawn = false;
  throughLayer(layer, QPointF(), &drawn);
  EXPECT_TRUE(drawn);
}

TEST(LiveStrokePieces, OnlyPiecesThatReachTheAreaAreKept) {
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(100, 0);
  path.lineTo(200, 0);
  path.lineTo(300, 0);
  FSinglePathDrawer::Paint paint;
  paint.strokeWidth = 10;
  paint.cap = Qt::RoundCap;
  paint.join = Qt::RoundJoin;
  const QPainterPath near = FLiveStrokeLayer::piecesNear(path, QRectF(150, -5, 10, 10), paint);
  ASSERT_EQ(near.elementCount(), 2);  // the middle segment alone
  EXPECT_EQ(QPointF(near.elementAt(0)), QPointF(100, 0));
  EXPECT_EQ(QPointF(near.elementAt(1)), QPointF(200, 0));
  // Within reach of a join: both segments that meet there.
  EXPECT_EQ(FLiveStrokeLayer::piecesNear(path, QRectF(104, 3, 2, 2), paint).elementCount(), 3);
  EXPECT_TRUE(FLiveStrokeLayer::piecesNear(path, QRectF(150, 40, 10, 10), paint).isEmpty());
}

}  // namespace
