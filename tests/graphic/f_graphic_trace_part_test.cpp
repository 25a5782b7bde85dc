#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <vector>

#include "graphic/f_graphic_trace.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

constexpr int kSide = 200;

struct PartPen {
  const char* name;
  PenType type;
  double pixels;  // drawn width (the fountain pen's nib)
  QColor color;
  bool pressure;
};

struct PartView {
  const char* name;
  QTransform transform;
  double ratio;
  bool similar;  // keeps circles round: the round stroke may draw only a part
};

const std::vector<PartPen>& partPens() {
  static const std::vector<PartPen> pens = {
      {"normal", PenType::NORMALPEN, 6, QColor(20, 120, 200), false},
      {"fountain", PenType::FOUNTAINPEN_WITHSPEED, 9, Qt::black, true},
      {"fountain without pressure", PenType::FOUNTAINPEN_WITHSPEED, 5, QColor(0, 0, 0, 140), false},
      {"highlighter", PenType::NORMALPEN, 20, QColor(250, 220, 0, 90), false},
      {"thin", PenType::NORMALPEN, 0.8, QColor(40, 40, 250, 200), false},
      {"just over a pixel", PenType::NORMALPEN, 1.25, QColor(40, 40, 250, 200), false},
  };
  return pens;
}

const std::vector<PartView>& partViews() {
  static const std::vector<PartView> views = {
      {"plain", QTransform(), 1, true},
      {"rotated", QTransform().translate(100, 100).rotate(30).translate(-100, -100), 1, true},
      {"scaled", QTransform().translate(-30, -20).scale(1.3, 1.3), 1, true},
      {"ratio 2", QTransform(), 2, true},
      {"rotated at ratio 2", QTransform().translate(100, 100).rotate(-65).translate(-100, -100), 2,
       true},
      {"squashed", QTransform().scale(1.2, 0.8), 1, false},
  };
  return views;
}

// Small clips the stroke crosses in several places, one on a petal's tip, one far off.
const std::vector<QRectF>& partClips() {
  static const std::vector<QRectF> clips = {QRectF(92, 93, 16, 14), QRectF(95.5, 70.25, 11.5, 9.75),
                                            QRectF(150, 88, 26, 22), QRectF(3, 4, 12, 10)};
  return clips;
}

// A rose of three petals, 200 samples: it passes the centre six times.
FGraphicTrace& makeStroke(FGraphicTrace& trace, const PartPen& pen) {
  trace.setCanvasSize(kSide, kSide);
  trace.setPen(pen.type);
  trace.setPenSize(pen.pixels / GlobalDataManager::instance().getSizeRadio());
  trace.setPenColor(QColor(pen.color.red(), pen.color.green(), pen.color.blue()));
  trace.alpha = pen.color.alpha();
  std::vector<PenPoint> samples;
  for (int i = 0; i < 200; ++i) {
    const double t = M_PI * i / 199;
    const double r = 70 * std::cos(3 * t);
    const QPointF p(100 + r * std::cos(t), 100 + r * std::sin(t));
    const std::optional<double> pressure =
        pen.pressure ? std::optional<double>(0.3 + 0.6 * std::abs(std::sin(i * 0.37)))
                     : std::nullopt;
    samples.emplace_back(int64_t(i) * 16, p / kSide, pressure);
  }
  trace.layerKind = FGraphic::kLayerCommitted;
  trace.setPointList(samples);
  // Committed and recorded: the path is let go, as in the cache.
  trace.releaseDrawingData();
  return trace;
}

QImage blank(double ratio) {
  QImage img(int(kSide * ratio), int(kSide * ratio), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::white);
  return img;
}

class FGraphicTracePartTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    GlobalDataManager::instance().setDrawerWidth(kSide);
    GlobalDataManager::instance().setDrawerHeight(kSide);
  }
};

// A draw clipped to a small area builds only the pieces near it; inside the clip its pixels are
// those of the whole stroke drawn with the clip, for every pen, view and clip.
TEST_F(FGraphicTracePartTest, PartDrawnInAClipEqualsTheWholeStrokeClipped) {
  for (const PartPen& pen : partPens())
    for (const PartView& view : partViews()) {
      FGraphicTrace trace;
      makeStroke(trace, pen);
      QImage whole = blank(view.ratio);
      {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(view.transform);
        trace.draw(p);
      }
      ASSERT_FALSE(trace.lastPartDrawn) << pen.name;
      trace.releaseDrawingData();
      for (const QRectF& clip : partClips()) {
        SCOPED_TRACE(testing::Message()
                     << pen.name << ", " << view.name << ", clip " << clip.x() << "," << clip.y());
        QImage part = blank(view.ratio);
        {
          QPainter p(&part);
          p.setRenderHint(QPainter::Antialiasing);
          p.setClipRect(clip);
          p.setTransform(view.transform);
          trace.draw(p);
        }
        QImage reference = blank(view.ratio);
        {
          QPainter p(&reference);
          p.setClipRect(clip);
          p.drawImage(QPointF(0, 0), whole);
        }
        EXPECT_EQ(part, reference);
        const bool ownDraw = view.similar || pen.type != PenType::NORMALPEN;
        ASSERT_EQ(bool(trace.lastPartDrawn), ownDraw);
        if (ownDraw) {
          // Never more than a fraction of the stroke, nothing for the clip far off.
          EXPECT_GT(trace.lastPartDrawn->pieces, 150u);
          EXPECT_LT(trace.lastPartDrawn->drawn * 2, trace.lastPartDrawn->pieces);
          if (clip == partClips().front()) {
            EXPECT_GT(trace.lastPartDrawn->drawn, 10u);
          }
        }
      }
      // The kept path is untouched: drawn whole again, the stroke is what it was.
      QImage again = blank(view.ratio);
      {
        QPainter p(&again);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(view.transform);
        trace.draw(p);
      }
      EXPECT_EQ(again, whole) << pen.name << ", " << view.name;
    }
}

// The clip far off draws nothing at all, and builds nothing.
TEST_F(FGraphicTracePartTest, ClipFarOffDrawsNoPiece) {
  for (const PartPen& pen : partPens()) {
    FGraphicTrace trace;
    makeStroke(trace, pen);
    QImage part = blank(1);
    QPainter p(&part);
    p.setClipRect(partClips().back());
    trace.draw(p);
    p.end();
    ASSERT_TRUE(trace.lastPartDrawn) << pen.name;
    EXPECT_EQ(trace.lastPartDrawn->drawn, 0u) << pen.name;
    EXPECT_EQ(part, blank(1)) << pen.name;
  }
}

// A stroke inside the clip, or a painter without a clip, is drawn whole as before.
TEST_F(FGraphicTracePartTest, StrokeInsideItsClipIsDrawnWhole) {
  FGraphicTrace trace;
  makeStroke(trace, partPens().front());
  QImage img = blank(1);
  QPainter p(&img);
  p.setClipRect(QRectF(0, 0, kSide, kSide));
  trace.draw(p);
  EXPECT_FALSE(trace.lastPartDrawn);
}

}  // namespace
