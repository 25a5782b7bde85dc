#include "painter/custom_painter/f_round_stroke_rasterizer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <tuple>
#include <vector>

#include "graphic/f_graphic_trace.h"
#include "graphic/f_single_path_drawer.h"
#include "painter/custom_painter/f_outline_fill_rasterizer.h"
#include "tests/test_support.h"

namespace {

constexpr int kSide = 200;

struct StrokeCase {
  const char* name;
  std::vector<QPointF> points;  // in pixels of a 200x200 canvas
  double width;
  QColor color;
  std::vector<double> pressures;  // none: no pressure
};

// A pen stroke as the pen builds it, with the case's width and colour.
FSinglePathDrawer penStroke(const StrokeCase& c, PenType type = PenType::NORMALPEN) {
  FGraphicTrace trace;
  trace.setCanvasSize(kSide, kSide);
  trace.setPen(type);
  trace.setPenSize(c.width);
  trace.setPenColor(c.color);
  trace.alpha = c.color.alpha();
  std::vector<PenPoint> samples;
  for (size_t i = 0; i < c.points.size(); ++i) {
    const std::optional<double> pressure =
        c.pressures.empty() ? std::nullopt : std::optional<double>(c.pressures[i]);
    samples.emplace_back(int64_t(i) * 16, c.points[i] / kSide, pressure);
  }
  trace.setPointList(samples);
  FSinglePathDrawer drawer;
  drawer.paint = trace.preparePaint();
  if (type == PenType::NORMALPEN) drawer.paint.strokeWidth = c.width;
  drawer.path = trace.pen().path;
  return drawer;
}

QImage canvasImage(double ratio = 1) {
  QImage img(int(kSide * ratio), int(kSide * ratio), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::white);
  return img;
}

QImage drawnBy(const FSinglePathDrawer& drawer, bool withQt, const QTransform& transform = {},
               double ratio = 1) {
  QImage img = canvasImage(ratio);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(transform);
  withQt ? drawer.drawWithQt(p) : drawer.draw(p);
  return img;
}

int channelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Whether a pixel within two of this one is on an anti-aliased edge of Qt's stroke: neither the
// background nor the stroke's full colour.
bool nearEdge(const QImage& qt, int x, int y, QRgb full) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int u = x + dx, v = y + dy;
      if (u < 0 || v < 0 || u >= qt.width() || v >= qt.height()) continue;
      const QRgb p = qt.pixel(u, v);
      if (channelDifference(p, qRgb(255, 255, 255)) > 2 && channelDifference(p, full) > 2)
        return true;
    }
  return false;
}

// The same pixels within anti-aliasing: every pixel that differs by more than an eighth lies at
// an edge, and both put down about as much ink (Qt's stroker strays a little at tight bends).
void expectWithinAntiAliasing(const QImage& qt, const QImage& mine, QRgb full,
                              double inkShare = 0.1) {
  ASSERT_EQ(qt.size(), mine.size());
  int offEdge = 0;
  double inkQt = 0, inkMine = 0;
  for (int y = 0; y < qt.height(); ++y)
    for (int x = 0; x < qt.width(); ++x) {
      const QRgb a = qt.pixel(x, y), b = mine.pixel(x, y);
      inkQt += 255 * 3 - qRed(a) - qGreen(a) - qBlue(a);
      inkMine += 255 * 3 - qRed(b) - qGreen(b) - qBlue(b);
      if (channelDifference(a, b) > 32 && !nearEdge(qt, x, y, full)) ++offEdge;
    }
  EXPECT_EQ(offEdge, 0);
  EXPECT_GT(inkQt, 0);
  EXPECT_NEAR(inkMine, inkQt, inkShare * inkQt + 255 * 3);
}

// The colour a full pixel of the stroke takes over white.
QRgb fullOverWhite(const QColor& color) {
  const double a = color.alphaF();
  const auto over = [&](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
  return qRgb(over(color.red()), over(color.green()), over(color.blue()));
}

std::vector<QPointF> wave(int count) {
  std::vector<QPointF> points;
  for (int i = 0; i < count; ++i)
    points.emplace_back(20 + 160.0 * i / (count - 1), 100 + 50 * std::sin(i * 0.25));
  return points;
}

// A stroke that loops and crosses itself once, midway.
std::vector<QPointF> loop() {
  std::vector<QPointF> points;
  for (int i = 0; i <= 80; ++i) {
    const double t = 0.3 + 2 * M_PI * i / 80;
    points.emplace_back(100 + 70 * std::sin(t), 100 + 40 * std::sin(2 * t));
  }
  return points;
}

// A loop that crosses itself twice.
std::vector<QPointF> figureEight() {
  std::vector<QPointF> points;
  for (int i = 0; i <= 80; ++i) {
    const double t = 2 * M_PI * i / 80;
    points.emplace_back(100 + 70 * std::sin(t), 100 + 40 * std::sin(2 * t));
  }
  return points;
}

const std::vector<StrokeCase>& strokeCases() {
  static const std::vector<StrokeCase> cases = {
      {"hairline-thin", wave(60), 1, Qt::black, {}},
      {"thin", wave(60), 3, QColor(20, 120, 200), {}},
      {"wide", wave(60), 24, QColor(200, 40, 40), {}},
      {"half a pixel", wave(60), 0.5, Qt::black, {}},
      {"pressure", wave(60), 8, Qt::black, {0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6,
                                            0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6,
                                            0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6,
                                            0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6,
                                            0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6,
                                            0.1, 0.9, 0.5, 1.0, 0.2, 0.7, 0.3, 0.8, 0.4, 0.6}},
      {"highlighter", wave(60), 20, QColor(250, 220, 0, 90), {}},
      {"self-crossing", figureEight(), 10, QColor(0, 150, 60), {}},
      {"self-crossing highlighter", figureEight(), 18, QColor(40, 40, 250, 120), {}},
      {"single point", {QPointF(100, 100)}, 14, Qt::black, {}},
      {"two points", {QPointF(40, 60), QPointF(150, 130)}, 9, Qt::black, {}},
      {"sharp turns",
       {QPointF(30, 30), QPointF(170, 40), QPointF(40, 60), QPointF(160, 170), QPointF(30, 120)},
       7,
       Qt::black,
       {}},
  };
  return cases;
}

class FRoundStrokeRasterizerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    GlobalDataManager::instance().setDrawerWidth(kSide);
    GlobalDataManager::instance().setDrawerHeight(kSide);
  }
};

TEST_F(FRoundStrokeRasterizerTest, PenStrokesMatchQtsStrokerWithinAntiAliasing) {
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    const FSinglePathDrawer drawer = penStroke(c);
    expectWithinAntiAliasing(drawnBy(drawer, true), drawnBy(drawer, false), fullOverWhite(c.color));
  }
}

TEST_F(FRoundStrokeRasterizerTest, MatchesUnderRotationScaleAndDevicePixelRatio) {
  QTransform turned;
  turned.translate(100, 100).rotate(33).scale(0.7, 0.7).translate(-100, -100);
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    const FSinglePathDrawer drawer = penStroke(c);
    expectWithinAntiAliasing(drawnBy(drawer, true, turned), drawnBy(drawer, false, turned),
                             fullOverWhite(c.color));
    expectWithinAntiAliasing(drawnBy(drawer, true, {}, 2), drawnBy(drawer, false, {}, 2),
                             fullOverWhite(c.color));
  }
}

// The ink within each 5x5 block differs by at most one full pixel's: where a thin stroke is all
// edge, its ink must still land where Qt puts it.
void expectInkInPlace(const QImage& qt, const QImage& mine) {
  const auto ink = [](const QImage& img, int x0, int y0) {
    double sum = 0;
    for (int y = y0; y < std::min(y0 + 5, img.height()); ++y)
      for (int x = x0; x < std::min(x0 + 5, img.width()); ++x) {
        const QRgb p = img.pixel(x, y);
        sum += 255 * 3 - qRed(p) - qGreen(p) - qBlue(p);
      }
    return sum;
  };
  double worst = 0;
  QPoint at;
  for (int y = 0; y < qt.height(); y += 5)
    for (int x = 0; x < qt.width(); x += 5) {
      const double difference = std::abs(ink(qt, x, y) - ink(mine, x, y));
      if (difference > worst) std::tie(worst, at) = std::make_tuple(difference, QPoint(x, y));
    }
  EXPECT_LE(worst, 255 * 3) << "in the block at " << at.x() << "," << at.y();
}

// Strokes up to a pixel and a half wide, where Qt turns from its one-pixel cosmetic line (up to
// a device pixel) to the outline's exact area.
TEST_F(FRoundStrokeRasterizerTest, ThinStrokesMatchQtsWithinAntiAliasing) {
  QTransform turned;
  turned.translate(100, 100).rotate(33).scale(0.7, 0.7).translate(-100, -100);
  const std::vector<std::tuple<const char*, QTransform, double, double>> drawings = {
      {"plain", {}, 1, 1}, {"rotated and scaled", turned, 1, 0.7}, {"ratio 2", {}, 2, 2}};
  const std::vector<std::pair<const char*, std::vector<QPointF>>> shapes = {
      {"straight", {QPointF(30.3, 40.6), QPointF(170.2, 150.9)}},
      {"level", {QPointF(20.25, 100.4), QPointF(180.5, 100.4)}},
      {"curved", wave(60)},
      {"self-crossing", loop()}};
  for (const double deviceWidth : {0.3, 0.5, 0.8, 1.0, 1.1, 1.25, 1.5}) {
    for (const auto& [shape, points] : shapes) {
      for (const auto& [name, transform, ratio, scale] : drawings) {
        SCOPED_TRACE(testing::Message() << deviceWidth << " px, " << shape << ", " << name);
        const StrokeCase c{shape, points, deviceWidth / scale, QColor(20, 60, 160), {}};
        const FSinglePathDrawer drawer = penStroke(c);
        const QImage qt = drawnBy(drawer, true, transform, ratio);
        const QImage mine = drawnBy(drawer, false, transform, ratio);
        expectWithinAntiAliasing(qt, mine, fullOverWhite(c.color));
        expectInkInPlace(qt, mine);
      }
    }
  }
}

// A hairline from far off the image, nearly level, still lands on its row.
TEST_F(FRoundStrokeRasterizerTest, HairlineFromFarOffDrawsWhatLiesOnTheImage) {
  FSinglePathDrawer drawer;
  drawer.paint.style = FSinglePathDrawer::Paint::Style::stroke;
  drawer.paint.cap = Qt::RoundCap;
  drawer.paint.join = Qt::RoundJoin;
  drawer.paint.strokeWidth = 0.8;
  QPainterPath path(QPointF(-1e12, 100.5));
  path.lineTo(150.5, 100.5 + 1e-9);
  drawer.path = path;
  expectWithinAntiAliasing(drawnBy(drawer, true), drawnBy(drawer, false), qRgb(0, 0, 0));
}

// Overlaps of one stroke are covered once: a translucent stroke that crosses itself shows its
// own colour at the crossing, never darker.
TEST_F(FRoundStrokeRasterizerTest, TranslucentSelfCrossingIsBlendedOnce) {
  const StrokeCase c{"crossing", figureEight(), 18, QColor(40, 40, 250, 120), {}};
  const QImage mine = drawnBy(penStroke(c), false);
  EXPECT_LE(channelDifference(mine.pixel(100, 100), fullOverWhite(c.color)), 1);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      ASSERT_GE(qBlue(mine.pixel(x, y)), qBlue(fullOverWhite(c.color)) - 1) << x << "," << y;
}

// A partial redraw paints only inside its clip, and there exactly what a whole draw paints.
void expectClipKeepsTheWholeDrawsPixels(const FSinglePathDrawer& drawer) {
  const QImage whole = drawnBy(drawer, false);
  for (const QRectF clip : {QRectF(37, 52, 61, 48), QRectF(90.5, 80.25, 40.5, 60.75)}) {
    QImage part = canvasImage();
    {
      QPainter p(&part);
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipRect(clip);
      drawer.draw(p);
    }
    QImage reference = canvasImage();
    {
      // Qt's own clip of the whole draw decides which pixels are inside.
      QPainter p(&reference);
      p.setClipRect(clip);
      p.drawImage(0, 0, whole);
    }
    EXPECT_EQ(part, reference);
  }
}

TEST_F(FRoundStrokeRasterizerTest, ClipKeepsTheWholeDrawsPixels) {
  expectClipKeepsTheWholeDrawsPixels(penStroke(strokeCases()[6]));
  // A one-pixel line and a stroke just wider, the board's thin pen.
  for (const double width : {0.8, 1.25})
    expectClipKeepsTheWholeDrawsPixels(
        penStroke({"thin", figureEight(), width, QColor(40, 40, 250, 200), {}}));
}

// What it cannot draw as Qt would, it leaves to Qt: a squashing transform, a hairline pen.
TEST_F(FRoundStrokeRasterizerTest, DeclinesWhatItCannotDrawAlike) {
  const StrokeCase& c = strokeCases()[2];
  const FSinglePathDrawer drawer = penStroke(c);
  QImage img = canvasImage();
  QPainter p(&img);
  p.scale(1, 0.5);
  EXPECT_FALSE(FRoundStrokeRasterizer::draw(p, *drawer.path, c.width, c.color));
  p.resetTransform();
  EXPECT_FALSE(FRoundStrokeRasterizer::draw(p, *drawer.path, 0, c.color));
  p.end();
  const QTransform squash = QTransform::fromScale(1, 0.5);
  EXPECT_EQ(drawnBy(drawer, false, squash), drawnBy(drawer, true, squash));
}

// The fountain pen's outline, filled by FOutlineFillRasterizer, against Qt's path fill: the
// pieces overlap and all turn one way, and both sum their coverage.
TEST_F(FRoundStrokeRasterizerTest, FountainOutlinesMatchQtsFillWithinAntiAliasing) {
  QTransform turned;
  turned.translate(100, 100).rotate(33).scale(0.7, 0.7).translate(-100, -100);
  const QTransform sheared(1, 0.2, 0.3, 1, -20, -10);
  const std::vector<std::tuple<const char*, QTransform, double>> drawings = {
      {"plain", {}, 1}, {"rotated", turned, 1}, {"sheared", sheared, 1}, {"ratio 2", {}, 2}};
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    const FSinglePathDrawer drawer = penStroke(c, PenType::FOUNTAINPEN_WITHSPEED);
    const QRgb full = fullOverWhite(c.color);
    // A nib under a pixel is all edge, where the two part most (9 % of its ink at ratio 2).
    const double inkShare = c.width < 1 ? 0.1 : 0.03;
    for (const auto& [name, transform, ratio] : drawings) {
      SCOPED_TRACE(name);
      expectWithinAntiAliasing(drawnBy(drawer, true, transform, ratio),
                               drawnBy(drawer, false, transform, ratio), full, inkShare);
    }
  }
}

TEST_F(FRoundStrokeRasterizerTest, FountainOutlineClipKeepsTheWholeDrawsPixels) {
  expectClipKeepsTheWholeDrawsPixels(penStroke(strokeCases()[4], PenType::FOUNTAINPEN_WITHSPEED));
  expectClipKeepsTheWholeDrawsPixels(penStroke(strokeCases()[7], PenType::FOUNTAINPEN_WITHSPEED));
}

// The odd-even rule and perspective stay with Qt.
TEST_F(FRoundStrokeRasterizerTest, OutlineFillDeclinesWhatItCannotDrawAlike) {
  FSinglePathDrawer drawer = penStroke(strokeCases()[2], PenType::FOUNTAINPEN_WITHSPEED);
  QImage img = canvasImage();
  QPainter p(&img);
  QPainterPath oddEven = *drawer.path;
  oddEven.setFillRule(Qt::OddEvenFill);
  EXPECT_FALSE(FOutlineFillRasterizer::fill(p, oddEven, Qt::black));
  QTransform perspective;
  perspective.setMatrix(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
  p.setTransform(perspective);
  EXPECT_FALSE(FOutlineFillRasterizer::fill(p, *drawer.path, Qt::black));
  p.resetTransform();
  EXPECT_TRUE(FOutlineFillRasterizer::fill(p, *drawer.path, Qt::black));
}

}  // namespace
