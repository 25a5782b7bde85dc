/*
 * Draws pen traces on a small board and checks what comes out: rendered pixels, bounds, hit tests,
 * properties and copies. Samples go in as fractions of the board, the trace's pen turns them into
 * a path at the scale of the global drawer size, and a matrix moves the result and its hit-test
 * points. The fixture sets that global size to 400 x 225 before each test, so a test may change it
 * halfway without upsetting the next one. Most tests build their trace with makeTrace and read it
 * back through render and alphaAt; later ones check that traces, clones and render copies can
 * share samples without seeing each other's changes.
 */
#include "graphic/f_graphic_trace.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/pen/fountain_pen_with_speed.h"
#include "graphic/pen/normal_bezier_pen.h"
#include "model/global_data_manager.h"
#include "tests/graphic/stroke_coverage.h"
#include "tests/test_support.h"

namespace {

class FGraphicTraceTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // 400 x 225 pixels: the size ratio is 400 / 3840, so a pen size of 96 draws 10 pixels wide.
    GlobalDataManager::instance().setDrawerWidth(400);
    GlobalDataManager::instance().setDrawerHeight(225);
  }
  // Turns pixels into the fractions a sample holds: px(100, 100) gives x = 0.25 and y = 0.444. It
  // divides by the fixed 400 and 225, not by the manager's current size, so a test that has
  // changed the drawer size still gets the same fractions.
  static PenPoint px(double x, double y, std::optional<double> pressure = std::nullopt,
                     int64_t t = 0) {
    return PenPoint(t, QPointF(x / 400, y / 225), pressure);
  }
  // Feeds the samples in one at a time and then sets the whole list from the trace's own points,
  // so both ways of receiving samples are used. The default size of 96 gives the 10 pixel width
  // that most expected numbers below rest on.
  static FGraphicTracePtr makeTrace(PenType type, const std::vector<PenPoint>& samples,
                                    double size = 96) {
    auto trace = std::make_shared<FGraphicTrace>();
    trace->setPen(type);
    trace->setPenSize(size);
    for (const auto& s : samples) trace->addPoint(s);
    trace->setPointList(trace->points);
    return trace;
  }
  // The image starts fully transparent, so the alpha of a pixel alone tells whether the trace put
  // ink there.
  static QImage render(FGraphic& g) {
    QImage img(400, 225, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    g.draw(p);
    return img;
  }
  // Reads the pixel that contains the point: x = 200.9 falls in column 200. The point must lie
  // inside the image.
  static int alphaAt(const QImage& img, QPointF p) {
    return qAlpha(img.pixel(int(std::floor(p.x())), int(std::floor(p.y()))));
  }
};

TEST_F(FGraphicTraceTest, FactoryMakesTracesWithANormalPen) {
  auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(1);
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->getType(), 1);
  // With a start position of 0, rfind can match only at the beginning, so this checks the prefix,
  // which carries the type number 1.
  EXPECT_EQ(trace->gid.rfind("g_1_", 0), 0u);
  EXPECT_TRUE(trace->hasNormalPen());
  EXPECT_EQ(trace->penSize, 0);  // the constructor's pen stored the new pen's width
}

// Three of the four requested kinds end up as the same fountain pen, so penType may report another
// value than the one that was set.
TEST_F(FGraphicTraceTest, PenKindsAndSizes) {
  struct Case {
    PenType type;
    PenType reported;
    bool normal;
  } cases[] = {{PenType::NORMALPEN, PenType::NORMALPEN, true},
               {PenType::FUNTAINPEN, PenType::FOUNTAINPEN_WITHSPEED, false},
               {PenType::FOUNTAINPEN_WITHSPEED, PenType::FOUNTAINPEN_WITHSPEED, false},
               {PenType::PRESSURES, PenType::FOUNTAINPEN_WITHSPEED, false}};
  for (const auto& c : cases) {
    FGraphicTrace trace;
    trace.setPen(c.type);
    EXPECT_EQ(trace.penType(), c.reported);
    EXPECT_EQ(trace.hasNormalPen(), c.normal);
    trace.setPenSize(96);
    trace.setPenSize(192);  // only the first size stays; the drawn width follows the last
    EXPECT_EQ(trace.penSize, 96);
    // The width comes from the second size: 192 * 400 / 3840 = 20.
    EXPECT_DOUBLE_EQ(trace.pen().width, 20);
    const auto& paint = trace.singlePathDrawer.paint;
    // A normal pen's path is a centre line that is stroked at the pen's width. A fountain pen's
    // path is already the outline of the ink, so it is filled and the stroke width stays at 1.
    EXPECT_EQ(paint.style, c.normal ? FSinglePathDrawer::Paint::Style::stroke
                                    : FSinglePathDrawer::Paint::Style::fill);
    EXPECT_DOUBLE_EQ(paint.strokeWidth, c.normal ? 20 : 1);
    EXPECT_EQ(paint.join, Qt::RoundJoin);
  }
}

TEST_F(FGraphicTraceTest, CanvasSizeReachesThePen) {
  FGraphicTrace trace;
  trace.setCanvasSize(1920, 1080);
  EXPECT_EQ(trace.pen().curWidth, 1920);
  EXPECT_EQ(trace.pen().curHeight, 1080);
  trace.setPen(PenType::FUNTAINPEN);  // a new pen inherits the trace's canvas size
  EXPECT_EQ(trace.pen().curWidth, 1920);
}

// The line is 10 pixels wide, so its ink lies between y = 95 and y = 105, and the round caps end
// at x = 45 and x = 355. The probes at y = 112 and x = 30 are clear of both, with room for
// anti-aliasing.
TEST_F(FGraphicTraceTest, NormalStrokeInksAlongItsLineOnly) {
  auto trace =
      makeTrace(PenType::NORMALPEN, {px(50, 100), px(150, 100), px(250, 100), px(350, 100)});
  trace->setPenColor(Qt::red);
  const QImage img = render(*trace);
  for (double x = 50; x <= 350; x += 10) EXPECT_GT(alphaAt(img, {x, 100}), 200) << x;
  EXPECT_EQ(qRed(img.pixel(200, 100)), 255);
  EXPECT_EQ(alphaAt(img, {200, 112}), 0);  // beyond half the width
  EXPECT_EQ(alphaAt(img, {30, 100}), 0);   // beyond the round cap
}

// A single sample has no line to stroke, but it must leave a mark. With a width of 10 the dot
// reaches about 5 pixels from its centre, so 3 pixels away is ink and 8 pixels away is not.
TEST_F(FGraphicTraceTest, SingleSampleDrawsADot) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(200, 100)});
  const QImage img = render(*trace);
  EXPECT_GT(alphaAt(img, {200, 100}), 200);
  EXPECT_GT(alphaAt(img, {203, 100}), 100);
  EXPECT_EQ(alphaAt(img, {208, 100}), 0);
}

// An empty list passes through setPointList and draw here, and neither may rely on a first sample.
TEST_F(FGraphicTraceTest, EmptyTraceDrawsNothing) {
  auto trace = makeTrace(PenType::NORMALPEN, {});
  const QImage img = render(*trace);
  EXPECT_EQ(alphaAt(img, {0, 0}), 0);
  EXPECT_EQ(alphaAt(img, {1, 1}), 0);
}

// Strokes of many directions and turns, with the pressure swinging as fast drawing makes it.
std::vector<QPointF> waveAndBack() {
  std::vector<QPointF> pts;
  // The way out has 61 points 5 pixels apart, from x = 40 to x = 340, swinging between y = 60 and
  // y = 160.
  for (int i = 0; i <= 60; ++i) pts.emplace_back(40 + i * 5, 110 + 50 * std::sin(i * 0.25));
  // The way back runs straight along y = 110 in steps of 10 pixels, so it crosses the wave again
  // and again and lays pieces over pieces that ran the other way.
  for (int i = 60; i >= 0; i -= 2) pts.emplace_back(40 + i * 5, 110);
  return pts;
}
// A lap takes 70 steps and the loop makes 80, so the last 10 steps run over the start of the
// stroke. As y grows downwards, a growing angle turns clockwise on the screen.
std::vector<QPointF> circle(bool clockwise) {
  std::vector<QPointF> pts;
  for (int i = 0; i <= 80; ++i) {
    const double a = (clockwise ? 1 : -1) * i * 2 * M_PI / 70;
    pts.emplace_back(200 + 80 * std::cos(a), 110 + 80 * std::sin(a));
  }
  return pts;
}
// The height repeats every four points as 60, 90, 150, 120 while x moves on by 8 pixels, which
// gives steep sides with a sharp turn at top and bottom.
std::vector<QPointF> zigzag() {
  std::vector<QPointF> pts;
  for (int i = 0; i <= 40; ++i)
    pts.emplace_back(40 + i * 8, (i % 4 < 2) ? 60 + i % 2 * 30 : 150 - i % 2 * 30);
  return pts;
}
// The radius grows from 10 to 106 pixels over almost four turns. One turn takes about 31 steps, so
// neighbouring turns lie about 25 pixels apart, close to the 20 pixel pen used below. The factor
// 0.9 flattens the spiral, which keeps its samples between y = 14 and y = 206.
std::vector<QPointF> spiral() {
  std::vector<QPointF> pts;
  for (int i = 0; i <= 120; ++i) {
    const double a = i * 0.2, r = 10 + i * 0.8;
    pts.emplace_back(200 + r * std::cos(a), 110 + r * std::sin(a) * 0.9);
  }
  return pts;
}

// Overlapping pieces are the risk here: under a winding fill, two pieces that run in opposite
// directions cancel where they overlap and leave a hole. The strokes therefore turn both ways and
// cross themselves, with pressures between 0.2 and 0.8.
TEST_F(FGraphicTraceTest, FountainStrokeHasNoHoles) {
  const std::pair<const char*, std::vector<QPointF>> strokes[] = {{"wave", waveAndBack()},
                                                                  {"clockwise", circle(true)},
                                                                  {"anticlockwise", circle(false)},
                                                                  {"zigzag", zigzag()},
                                                                  {"spiral", spiral()}};
  for (const auto& [name, pts] : strokes) {
    std::vector<PenPoint> samples;
    for (size_t i = 0; i < pts.size(); ++i)
      samples.push_back(px(pts[i].x(), pts[i].y(), 0.5 + 0.3 * std::sin(i * 0.7)));
    auto trace = makeTrace(PenType::FOUNTAINPEN_WITHSPEED, samples, 192);
    const QImage img = render(*trace);

    // The union of the pieces, each filled on its own: wherever a piece covers a pixel fully,
    // the stroke must too, however the pieces overlap.
    const PieceCoverage cover = pieceCoverage(img, trace->pen().path);
    // Without enough fully covered pixels, a count of zero holes would prove nothing.
    EXPECT_GT(cover.covered, 500) << name;
    EXPECT_EQ(cover.holes, 0) << name;
    // The ink follows the samples away from the ends (the averaged outline may cut sharp turns,
    // so only the smooth strokes are probed); the nib lies up and to the left of its sample.
    if (std::string(name) == "zigzag") continue;
    // Skips the first sample and the last two, and stops at sample 58 because the wave turns back
    // sharply after sample 60. The addition on the left avoids an unsigned subtraction that would
    // wrap for a very short stroke.
    for (size_t i = 1; i + 2 < samples.size() && i < 59; ++i) {
      const PenPoint& s = samples[i];
      const QPointF c(s.point.x() * 400, s.point.y() * 225);
      // Half the nib's size at this sample: a width of 20 at pressure 0.5 gives h = 5, so the
      // probe sits 2.5 pixels left of the sample and 0.5 above it, near the middle of the nib.
      const double h = trace->pen().width * *s.pressure / 2;
      EXPECT_GT(alphaAt(img, c + QPointF(-0.5 * h, -0.1 * h)), 0) << name << " sample " << i;
    }
    EXPECT_EQ(alphaAt(img, {5, 5}), 0) << name;
  }
}

// The alpha set through modify must reach the pixels, stay in the pen's colour after drawing, and
// come back from getProps as a number of its own, apart from the colour text. The tolerance of 2
// allows for rounding in the blend.
TEST_F(FGraphicTraceTest, DrawingAppliesTheOpacity) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(50, 100), px(350, 100)});
  trace->setPenColor(Qt::black);
  EXPECT_TRUE(trace->modify({{"alpha", 128}}));
  const QImage img = render(*trace);
  EXPECT_NEAR(alphaAt(img, {200, 100}), 128, 2);
  EXPECT_EQ(trace->getPenColor().alpha(), 128);  // the paint keeps the opacity
  const Json props = trace->getProps();
  EXPECT_EQ(props["alpha"], 128);
  EXPECT_EQ(props["color"], "#000000");
}

TEST_F(FGraphicTraceTest, HiddenTraceDrawsNothing) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(50, 100), px(350, 100)});
  trace->shown = false;
  // The probe lies on the line itself, where a shown trace would leave ink.
  EXPECT_EQ(alphaAt(render(*trace), {200, 100}), 0);
}

TEST_F(FGraphicTraceTest, BoundGrowsByTheWidthAndFollowsTheMatrix) {
  // The samples span 100 to 200 by 100 to 150, and the box grows on all sides by the whole width
  // of 10, not by half of it: 90 to 210 by 90 to 160.
  auto normal = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 150)});
  const QRectF b = normal->getBound();
  EXPECT_NEAR(b.left(), 90, 1e-6);
  EXPECT_NEAR(b.top(), 90, 1e-6);
  EXPECT_NEAR(b.right(), 210, 1e-6);
  EXPECT_NEAR(b.bottom(), 160, 1e-6);
  // The translation is in pixels, although the samples are fractions of the board.
  normal->transform(Matrix4::translationValues(10, 20));
  EXPECT_NEAR(normal->getBound().left(), 100, 1e-6);
  EXPECT_NEAR(normal->getBound().top(), 110, 1e-6);

  auto fountain = makeTrace(PenType::FOUNTAINPEN_WITHSPEED, {px(100, 100)});
  const QRectF nib = fountain->pen().path.boundingRect();
  // The fountain pen's path already includes the width, so its bound is the box of that path plus
  // a margin of 2 pixels.
  EXPECT_EQ(fountain->getBound(), nib.adjusted(-2, -2, 2, 2));
}

// A hit is decided on the box around a segment, not on the ink. The point (150, 120) counts
// although the line passes x = 150 at y = 125. The second segment is horizontal, so its box has no
// height and nothing can lie strictly inside it, but a rectangle can still reach across it.
TEST_F(FGraphicTraceTest, PickTestUsesSegmentBoxesStrictly) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 150), px(300, 150)});
  struct Case {
    QPointF a, b;
    bool hit;
  } cases[] = {
      {{150, 120}, {150, 120}, true},   // a point strictly inside the first segment's box
      {{100, 100}, {100, 100}, false},  // on the box's corner
      {{250, 150}, {250, 150}, false},  // a point can never hit a horizontal segment
      {{240, 140}, {260, 160}, true},   // a rectangle spanning it can
      {{310, 140}, {330, 160}, false}, {{330, 160}, {290, 140}, true},  // corners in any order
  };
  for (const auto& c : cases)
    EXPECT_EQ(trace->intersect(c.a, c.b), c.hit) << c.a.x() << "," << c.a.y();
  trace->shown = false;
  EXPECT_FALSE(trace->intersect({150, 120}, {150, 120}));
}

// The lasso works on samples, not on the line between them: the first one holds the sample at
// (200, 100), while the second crosses the line at x = 120 to 160 and holds none. Unlike the pick
// test, it does not look at whether the trace is shown.
TEST_F(FGraphicTraceTest, LassoContainsATransformedSampleEvenWhenHidden) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  QPainterPath lasso;
  lasso.addRect(QRectF(180, 80, 40, 40));
  EXPECT_TRUE(trace->intersectPath(lasso));
  trace->shown = false;
  EXPECT_TRUE(trace->intersectPath(lasso));
  QPainterPath elsewhere;
  elsewhere.addRect(QRectF(120, 80, 40, 40));  // between the samples
  EXPECT_FALSE(trace->intersectPath(elsewhere));
}

TEST_F(FGraphicTraceTest, TransformPointsWithoutAMatrixIsIdentity) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  // Spoils a hit-test point on purpose. transformEnd has to make the list again from the drawn
  // samples, which brings x back to 100 / 400 = 0.25.
  trace->mutableTransformedPoints()[0].point = QPointF(0.9, 0.9);
  trace->transformEnd();
  ASSERT_EQ(trace->transformedPoints().size(), 2u);
  EXPECT_NEAR(trace->transformedPoints()[0].point.x(), 0.25, 1e-12);
  EXPECT_NEAR(trace->transformedPoints()[0].point.y(), 100.0 / 225, 1e-12);
}

TEST_F(FGraphicTraceTest, TransformPointsMapsThroughTheMatrix) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  // The move is in pixels: the second sample goes from (200, 100) to (240, 55). transformEnd then
  // brings the hit-test points up to date, and they are fractions again.
  trace->transform(Matrix4::translationValues(40, -45));
  trace->transformEnd();
  EXPECT_NEAR(trace->transformedPoints()[1].point.x(), 240.0 / 400, 1e-12);
  EXPECT_NEAR(trace->transformedPoints()[1].point.y(), 55.0 / 225, 1e-12);
  EXPECT_NEAR(trace->points[1].point.x(), 0.5, 1e-12);  // drawn geometry stays as drawn
  // The rectangle surrounds the moved end of the line at (240, 55), so picking follows the
  // transformed points and not the drawn ones.
  EXPECT_TRUE(trace->intersect({235, 50}, {245, 60}));
  // A hidden trace keeps its transformed points.
  trace->shown = false;
  trace->transform(Matrix4::translationValues(100, 0));
  trace->transformEnd();
  EXPECT_NEAR(trace->transformedPoints()[1].point.x(), 240.0 / 400, 1e-12);
}

TEST_F(FGraphicTraceTest, ARefitMapsThePointsAtTheScaleItWasMadeAt) {
  // What mapping at once gives: the refit at 400 x 225, before the drawer size changes again.
  auto eager = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  eager->setRelativeMatrix(Matrix4::rotationZ(0.3) * Matrix4::translationValues(0.1, 0.05));
  eager->updateTransformMatrix();
  eager->transformEnd();
  // Takes the points by value while the drawer is still 400 wide, so the change of size below
  // cannot affect what is expected.
  const std::vector<PenPoint> expected = eager->transformedPoints();
  auto lazy = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  lazy->setRelativeMatrix(Matrix4::rotationZ(0.3) * Matrix4::translationValues(0.1, 0.05));
  lazy->updateTransformMatrix();
  lazy->transformEnd();
  // The size changes after transformEnd but before the first read. If the mapping is put off until
  // that read, it must still use the scale of 400.
  GlobalDataManager::instance().setDrawerWidth(333);
  ASSERT_EQ(lazy->transformedPoints().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lazy->transformedPoints()[i].point, expected[i].point) << i;
  }
  // A sample added after a refit joins the mapped ones as its plain clone.
  auto growing = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  // The drawer is 333 wide by now, so a move of 40 pixels adds 40 / 333, about 0.12, to the
  // fraction 0.25. The sample added afterwards keeps its 0.75, because the move was finished
  // before it came.
  growing->transform(Matrix4::translationValues(40, 0));
  growing->transformEnd();
  growing->addPoint(px(300, 100));
  ASSERT_EQ(growing->transformedPoints().size(), 3u);
  EXPECT_NEAR(growing->transformedPoints()[0].point.x(), 0.25 + 40.0 / 333, 1e-12);
  EXPECT_NEAR(growing->transformedPoints()[2].point.x(), 300.0 / 400, 1e-12);
}

TEST_F(FGraphicTraceTest, ARecordingsSharedSamplesStayAsTheyWere) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  const auto copy = trace->renderCopy();
  ASSERT_TRUE(copy && copy->points);
  EXPECT_EQ(copy->points.get(), &trace->points.vector());  // shared, not copied
  // The render copy points at the trace's own vector, so both changes must leave that vector alone
  // and give the trace another one. The copy then still holds its two samples.
  trace->addPoint(px(300, 120));
  trace->setPointList({px(5, 5)});
  ASSERT_EQ(copy->points->size(), 2u);
  EXPECT_EQ((*copy->points)[1].point, px(200, 100).point);
  ASSERT_EQ(trace->points.size(), 1u);
  EXPECT_EQ(trace->points[0].point, px(5, 5).point);
}

// A worker builds the copy's path while the UI thread may resize the board: the copy keeps the
// scale it was taken at.
TEST_F(FGraphicTraceTest, ARenderCopysPathKeepsTheScaleItWasTakenAt) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100), px(300, 160)});
  const auto copy = trace->renderCopy();
  ASSERT_TRUE(copy && copy->points);
  // Builds from the copy's pen and samples alone, without touching the trace, so it can be run
  // again after the size has changed.
  FGraphicTrace::buildPathOf(*copy->pen, *copy->points);
  const QRectF before = copy->pen->path.boundingRect();
  GlobalDataManager::instance().setDrawerWidth(333);
  GlobalDataManager::instance().setDrawerHeight(111);
  FGraphicTrace::buildPathOf(*copy->pen, *copy->points);
  EXPECT_EQ(copy->pen->path.boundingRect(), before);
  // A normal pen's path is the centre line, so its box ends at the last sample, x = 300, and not
  // half a width further. At a width of 333 it would end near 250.
  EXPECT_NEAR(before.right(), 300, 1e-9);
}

TEST_F(FGraphicTraceTest, ModifyChecksValuesBeforeChangingAnything) {
  FGraphicTrace trace;
  EXPECT_TRUE(trace.modify({{"color", "#12AB34"}, {"alpha", 77}, {"index", 3}}));
  EXPECT_EQ(trace.getPenColor(), QColor(0x12, 0xAB, 0x34));
  EXPECT_EQ(trace.alpha, 77);
  EXPECT_EQ(trace.index, 3);
  // In the first three cases a valid index comes with a bad value, and in the last a valid alpha
  // comes with a bad index. If modify applied values as it went, the good one would show up in the
  // checks below.
  const Json bad[] = {
      {{"index", 5}, {"color", "#XYZ"}},
      {{"index", 5}, {"alpha", 1.5}},
      {{"index", 5}, {"alpha", "9"}},
      {{"index", "5"}, {"alpha", 9}},
  };
  for (const auto& props : bad) {
    EXPECT_FALSE(trace.modify(props)) << props.dump();
    EXPECT_EQ(trace.index, 3);
    EXPECT_EQ(trace.alpha, 77);
    EXPECT_EQ(trace.getPenColor(), QColor(0x12, 0xAB, 0x34));
  }
  // A whole number out of range is not refused but moved to the nearest end of 0 to 255.
  EXPECT_TRUE(trace.modify({{"alpha", 999}}));
  EXPECT_EQ(trace.alpha, 255);
  EXPECT_TRUE(trace.modify({{"alpha", -4}}));
  EXPECT_EQ(trace.alpha, 0);
  EXPECT_TRUE(trace.modify({{"alpha", 77}}));
  EXPECT_TRUE(trace.modify({{"color", 12}}));  // not a text: ignored
  EXPECT_EQ(trace.getPenColor(), QColor(0x12, 0xAB, 0x34));
  // Setting the colour leaves the alpha of 77 in place, and getGraphicColor puts the two together.
  trace.setGraphicColor(0xFFFFFFFF);
  // The colour as drawn: a translucent white marker is not the opaque white of the auto colour.
  EXPECT_EQ(trace.getGraphicColor(), qRgba(255, 255, 255, 77));
  EXPECT_TRUE(trace.modify({{"alpha", 255}}));
  EXPECT_EQ(trace.getGraphicColor(), 0xFFFFFFFFu);
}

TEST_F(FGraphicTraceTest, CloneIsACommittedCopy) {
  auto source = makeTrace(PenType::FUNTAINPEN, {px(100, 100, 0.5), px(150, 120), px(200, 100)});
  source->gid = "g_3_ABC_12";
  source->index = 4;
  source->alpha = 128;
  source->setPenColor(QColor(10, 20, 30));
  source->setCanvasSize(3840, 2160);
  source->transform(Matrix4::translationValues(20, 0));
  auto copy = std::dynamic_pointer_cast<FGraphicTrace>(source->clone());
  ASSERT_TRUE(copy);
  // The copy's id starts with the whole id of its source, followed by a mark and more text.
  EXPECT_EQ(copy->gid.rfind("g_3_ABC_12_c_", 0), 0u);
  EXPECT_EQ(copy->penType(), PenType::FOUNTAINPEN_WITHSPEED);
  EXPECT_EQ(copy->layerKind, FGraphic::kLayerCommitted);
  EXPECT_EQ(copy->index, 4);
  EXPECT_EQ(copy->alpha, 128);
  EXPECT_EQ(copy->getPenColor().rgb(), QColor(10, 20, 30).rgb());
  EXPECT_EQ(copy->penSize, 96);
  EXPECT_EQ(copy->curWidth, 3840);
  EXPECT_EQ(copy->transformMatrix, source->transformMatrix);
  ASSERT_EQ(copy->points.size(), 3u);
  EXPECT_DOUBLE_EQ(*copy->points[1].pressure, 1.0);  // clones always carry a pressure
  // The source was moved without a transformEnd, yet the copy's hit-test points already include
  // the move: 100 + 20 = 120 pixels.
  EXPECT_NEAR(copy->transformedPoints()[0].point.x(), 120.0 / 400, 1e-12);

  // A trace with no pen chosen and no move made must also clone. Its copy gets an identity matrix,
  // so the matrix can be read without a check.
  auto plain = std::make_shared<FGraphicTrace>();
  plain->addPoint(px(10, 10));
  auto plainCopy = std::dynamic_pointer_cast<FGraphicTrace>(plain->clone());
  EXPECT_TRUE(plainCopy->hasNormalPen());
  EXPECT_TRUE(plainCopy->transformMatrix->isIdentity());
}

// A copy holds its source's samples, not samples of its own, until either changes them; a move
// of the copy maps its own hit-test points and leaves the source's as they were.
TEST_F(FGraphicTraceTest, CloneSharesTheSamplesUntilEitherChanges) {
  auto source = makeTrace(PenType::NORMALPEN, {px(100, 100), px(150, 120), px(200, 100)});
  const QRectF bound = source->getBound();
  auto copy = std::dynamic_pointer_cast<FGraphicTrace>(source->clone());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->points.sharesWith(source->points));
  EXPECT_EQ(copy->getBound(), bound);
  // A move changes the matrix and the copy's own hit-test points but not the drawn samples, so the
  // samples can stay shared.
  copy->transform(Matrix4::translationValues(40, 0));
  copy->transformEnd();
  EXPECT_NEAR(copy->transformedPoints()[0].point.x(), 140.0 / 400, 1e-12);
  EXPECT_NEAR(source->transformedPoints()[0].point.x(), 100.0 / 400, 1e-12);
  EXPECT_TRUE(copy->points.sharesWith(source->points));

  copy->addPoint(px(260, 100));
  EXPECT_FALSE(copy->points.sharesWith(source->points));
  EXPECT_EQ(copy->points.size(), 4u);
  EXPECT_EQ(source->points.size(), 3u);
  auto second = std::dynamic_pointer_cast<FGraphicTrace>(source->clone());
  // This time the source changes, and the copy must keep the three samples it was made with.
  source->setPointList({px(5, 5)});
  ASSERT_EQ(second->points.size(), 3u);
  EXPECT_EQ(second->points[2].point, px(200, 100).point);
  // The copy draws what its source drew when it was made.
  EXPECT_GT(alphaAt(render(*second), {150, 110}), 0);
  EXPECT_EQ(alphaAt(render(*source), {150, 110}), 0);
}

TEST_F(FGraphicTraceTest, ReleaseDropsTheSamples) {
  auto trace = makeTrace(PenType::NORMALPEN, {px(100, 100), px(200, 100)});
  trace->release();
  EXPECT_TRUE(trace->points.empty());
  EXPECT_TRUE(trace->transformedPoints().empty());
  // The rectangle covers the whole board, so a segment left behind with any extent would be hit.
  EXPECT_FALSE(trace->intersect({0, 0}, {400, 225}));
}

// end with a sample carries the path on to that sample. Without one, the path must still reach the
// last sample the pen was given, x = 200.
TEST_F(FGraphicTraceTest, EndFinishesThePenPath) {
  FGraphicTrace normal;
  normal.moveTo(px(100, 100));
  normal.pen().lineTo(px(200, 100));
  normal.end(px(300, 50));
  EXPECT_NEAR(normal.pen().path.currentPosition().x(), 300, 1e-9);
  FGraphicTrace unended;
  unended.moveTo(px(100, 100));
  unended.pen().lineTo(px(200, 100));
  unended.end(std::nullopt);
  EXPECT_NEAR(unended.pen().path.currentPosition().x(), 200, 1e-9);
}

}  // namespace
