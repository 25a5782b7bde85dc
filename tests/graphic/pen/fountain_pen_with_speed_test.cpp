/*
 * Checks the outline that the fountain pen builds by sweeping a three-cornered nib from sample to
 * sample. Small tests look at the nib, the choice of its outer corners and the pen's state between
 * calls. The pixel tests fill the pen's path with FOutlineFillRasterizer and compare it with a
 * reference, which is either a curved outline built here from the same nibs or Qt's own fill. The
 * curved builder takes samples in the order start, step, end and carries its nibs from one call to
 * the next.
 */
#include "graphic/pen/fountain_pen_with_speed.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "graphic/pen/line.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "painter/custom_painter/f_outline_fill_rasterizer.h"
#include "tests/test_support.h"

namespace {

// The outline as the pen built it before it took its pieces as polygons: each piece a path with
// its curves, oriented and split at its crossings on Qt's flattening of it.
class CurvedFountainOutline {
 public:
  explicit CurvedFountainOutline(const FountainPenWithSpeed& pen) : pen_(pen) {
    // Pieces overlap where they join. With a winding fill and one common direction their windings
    // add up, so the overlaps stay filled.
    path.setFillRule(Qt::WindingFill);
  }

  // Nothing is reset here, so one object builds one stroke. The pen is held by reference and must
  // outlive it.
  void build(const std::vector<PenPoint>& samples) {
    if (samples.empty()) return;
    start(samples[0]);
    for (size_t i = 1; i < samples.size(); ++i) step(samples[i]);
    end();
  }

  QPainterPath path;

 private:
  using Nib = FountainPenWithSpeed::Nib;

  // The shoelace sum, whose sign gives the direction of the loop: (0,0), (1,0), (1,1) gives +0.5,
  // which is clockwise on a screen where y grows downwards. The index wraps round, and a repeated
  // closing point adds nothing.
  static double signedArea(const QPolygonF& polygon) {
    double twice = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
      const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
  }
  // The cross product of o-a and o-b. Its sign tells on which side of the line through o and a the
  // point b lies, and 0 means on the line.
  static double turn(QPointF o, QPointF a, QPointF b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  }
  // Turns a piece with negative area round, so that the pieces in the path run the same way.
  void appendOriented(const QPainterPath& piece, double area) {
    path.addPath(area < 0 ? piece.toReversed() : piece);
  }
  void appendPolygon(const QPolygonF& polygon) {
    QPainterPath loop;
    loop.addPolygon(polygon);
    loop.closeSubpath();
    appendOriented(loop, signedArea(polygon));
  }
  // The area gives a usable direction only for a loop that does not cross itself, since the two
  // halves of a figure of eight run opposite ways. A piece without crossings keeps its curves, one
  // with a single crossing is cut in two there, and one with more is left to Qt's simplified.
  void appendPiece(QPainterPath piece) {
    const QPolygonF outline = piece.toFillPolygon();
    struct Crossing {
      qsizetype i, j;
      QPointF at;
    };
    std::vector<Crossing> crossings;
    const qsizetype n = outline.size();
    // The search stops at the second crossing, because two or more are treated alike. The inner
    // loop starts at i + 2, since neighbouring edges share a corner and cannot properly cross.
    for (qsizetype i = 0; i + 1 < n && crossings.size() < 2; ++i)
      for (qsizetype j = i + 2; j + 1 < n && crossings.size() < 2; ++j) {
        const QPointF a = outline[i], b = outline[i + 1], c = outline[j], d = outline[j + 1];
        // These grow with the distances of c and d from the line a-b and have opposite signs when
        // the two lie on different sides. Their ratio places the crossing: with 3 and -1 it is 3 /
        // (3 + 1), three quarters of the way from c to d.
        const double abc = turn(a, b, c), abd = turn(a, b, d);
        if (abc * abd < 0 && turn(c, d, a) * turn(c, d, b) < 0)
          crossings.push_back({i, j, c + (d - c) * (abc / (abc - abd))});
      }
    if (crossings.empty()) return appendOriented(piece, signedArea(outline));
    if (crossings.size() == 1) {
      const auto [i, j, at] = crossings.front();
      // The outline repeats its first point at the end, so the outer loop starts again at index 1.
      // With n = 6, i = 1 and j = 3, the inner loop takes points 2 and 3 and the outer one points
      // 4, 5 and 1.
      QPolygonF inner{at}, outer{at};
      for (qsizetype k = i + 1; k <= j; ++k) inner << outline[k];
      for (qsizetype k = j + 1; k < n; ++k) outer << outline[k];
      for (qsizetype k = 1; k <= i; ++k) outer << outline[k];
      appendPolygon(inner);
      appendPolygon(outer);
      return;
    }
    // Must be set before simplified, which goes by the fill rule: under the odd-even rule, areas
    // covered twice would drop out.
    piece.setFillRule(Qt::WindingFill);
    for (const QPolygonF& part : piece.simplified().toSubpathPolygons()) appendPolygon(part);
  }
  void appendTriangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath triangle;
    triangle.moveTo(a);
    triangle.lineTo(b);
    triangle.lineTo(c);
    triangle.closeSubpath();
    appendPiece(triangle);
  }

  void start(const PenPoint& sample) {
    const Nib v = pen_.nibOf(sample);
    // The nib's corners and its centre give the curves' control points.
    const double h = (v[2].x() - v[0].x()) / 1.15;
    const QPointF c = v[0] + QPointF(h, h);
    QPainterPath piece;
    piece.moveTo(v[0]);
    piece.quadTo(QPointF(c.x() - h, c.y() + 0.65 * h), v[1]);
    piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() + 0.65 * h), v[2]);
    piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() - h), v[0]);
    piece.closeSubpath();
    appendPiece(piece);
    last_ = v;
  }

  // raw_ is the nib of the previous sample and last_ the averaged nib where the previous piece
  // stopped. A piece runs from last_ to the average of raw_ and the new nib, so the outline stays
  // half a step behind until end closes the gap.
  void step(const PenPoint& sample) {
    const Nib n = pen_.nibOf(sample);
    if (!raw_) {
      raw_ = n;
      return;
    }
    const Nib raw = *raw_, last = *last_;
    // Replaced before the early return below, so a sample that adds no piece still becomes the
    // previous one, while last_ stays where the drawn outline ends.
    raw_ = n;
    Nib avg;
    for (int k = 0; k < 3; ++k) avg[k] = (raw[k] + n[k]) / 2;
    const auto [s1, s2] = FountainPenWithSpeed::getSelectedLineIndex(last, raw);
    const auto [e1, e2] = FountainPenWithSpeed::getSelectedLineIndex(raw, avg);
    if (s1 == -1 || e1 == -1) return;
    QPainterPath piece;
    if (MathUtils::_intersect3(last[s1], last[s2], avg[e1], avg[e2])) {
      // The start edge and the end edge are the diagonals of this four-cornered piece, so their
      // corners must alternate. The side on which the end corner lies decides which one comes
      // first.
      const bool keep = turn(last[s1], last[s2], avg[e1]) >= 0;
      piece.moveTo(last[s1]);
      piece.lineTo(avg[keep ? e1 : e2]);
      piece.lineTo(last[s2]);
      piece.lineTo(avg[keep ? e2 : e1]);
    } else {
      const Line l1(last[s1], raw[s1]), l2(last[s2], raw[s2]);
      const Line l3(raw[e1], avg[e1]), l4(raw[e2], avg[e2]);
      QPointF k = raw[s1];
      // If the side leaves and arrives at the same corner, that corner is the control point.
      // Otherwise it is where the two directions of travel cross, or the raw corner if they do
      // not.
      if (raw[s1].x() != raw[e1].x() || raw[s1].y() != raw[e1].y())
        k = l1.getCrossOnLine(l3).value_or(raw[s1]);
      piece.moveTo(last[s1]);
      piece.lineTo(last[s2]);
      const auto x = raw[s2].x() == raw[e2].x() && raw[s2].y() == raw[e2].y()
                         ? std::nullopt
                         : l2.getCrossPoint(l4);
      // A crossing point far from the stroke would pull the curve a long way out, so beyond 6
      // units a cubic with control points on the last nib takes its place.
      if (!x)
        piece.quadTo(raw[s2], avg[e2]);
      else if (FountainPenWithSpeed::getLineLength(*x, last[s2]) > 6.0)
        piece.cubicTo(last[s2], last[e2], avg[e2]);
      else
        piece.quadTo(*x, avg[e2]);
      piece.lineTo(avg[e1]);
      piece.quadTo(k, last[s1]);
    }
    piece.closeSubpath();
    appendPiece(piece);
    const std::set<int> pair{s1, s2};
    // The previous piece ended on one pair of corners and this one starts on another, which can
    // leave a gap where they meet, so the whole nib is stamped there. Sets are compared because
    // the order within a pair does not matter here.
    if (ends_ && *ends_ != pair) appendTriangle(last[0], last[1], last[2]);
    ends_ = std::set<int>{e1, e2};
    lastPair_ = {s1, s2, e1, e2};
    last_ = avg;
  }

  void end() {
    // Without a finished piece there is no end edge for a cap, so a stroke of one or two samples
    // keeps just its first nib.
    if (!ends_ || !raw_) return;
    const Nib raw = *raw_, last = *last_;
    const auto [s1, s2, e1, e2] = lastPair_;
    if (s1 != e1 || s2 != e2) appendTriangle(last[e1], last[e2], last[(e2 + 1) % 3]);
    QPainterPath cap;
    cap.moveTo(last[e1]);
    cap.lineTo(last[e2]);
    cap.lineTo(raw[e2]);
    // The control points lie as far beyond the raw nib as that nib is from the last one. With
    // corners at 145 and 155 they lie at 165, which rounds the cap past the final sample.
    cap.cubicTo(raw[e2] + (raw[e2] - last[e2]), raw[e1] + (raw[e1] - last[e1]), raw[e1]);
    cap.lineTo(last[e1]);
    cap.closeSubpath();
    appendPiece(cap);
  }

  const FountainPenWithSpeed& pen_;
  std::optional<Nib> raw_, last_;
  std::optional<std::set<int>> ends_;
  std::array<int, 4> lastPair_{};
};

class FountainPenWithSpeedTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // One normalised unit is 1000 pixels both ways.
    GlobalDataManager::instance().setDrawerWidth(1000);
    GlobalDataManager::instance().setDrawerHeight(1000);
    pen.width = 10;
  }
  static PenPoint px(double x, double y, std::optional<double> pressure = std::nullopt) {
    return PenPoint(0, QPointF(x / 1000, y / 1000), pressure);
  }
  // Counts the pieces in a path, since a separate closed loop begins with its own move.
  static int subpaths(const QPainterPath& p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).isMoveTo() ? 1 : 0;
    return n;
  }
  FountainPenWithSpeed pen;
};

TEST_F(FountainPenWithSpeedTest, NibFollowsThePressure) {
  const auto nib = pen.nibOf(px(100, 100, 0.5));
  // A width of 10 at pressure 0.5 gives h = 10 * 0.5 / 2 = 2.5. The corners lie at -h, -h, then
  // -0.65 h, +0.65 h, and then +0.15 h, +0.15 h from the sample.
  const QPointF want[] = {{97.5, 97.5}, {98.375, 101.625}, {100.375, 100.375}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(nib[k].x(), want[k].x(), 1e-9) << k;
    EXPECT_NEAR(nib[k].y(), want[k].y(), 1e-9) << k;
  }
  // No pressure, or pressure 0: half the width.
  for (auto pressure : {std::optional<double>(), std::optional<double>(0.0)}) {
    const auto plain = pen.nibOf(px(100, 100, pressure));
    EXPECT_NEAR(plain[0].x(), 95, 1e-9);
  }
}

TEST_F(FountainPenWithSpeedTest, SilhouettePairByMovedEdges) {
  // The nib's own shape with h = 2 around the origin. The expected pairs are ordered, so {0, 1}
  // and {1, 0} are different answers, and a nib that has not moved gives {-1, -1}.
  const FountainPenWithSpeed::Nib ref = {QPointF(-2, -2), QPointF(-1.3, 1.3), QPointF(0.3, 0.3)};
  auto moved = [&](QPointF d) {
    return FountainPenWithSpeed::Nib{ref[0] + d, ref[1] + d, ref[2] + d};
  };
  struct Case {
    QPointF shift;
    std::pair<int, int> want;
  } cases[] = {
      {{1, 1}, {0, 1}},                        // only edge 0 (edge 2's cross product is exactly 0)
      {{-1, 0}, {1, 0}},                       // edges 1 and 2
      {{0, 0}, {-1, -1}}, {{-1, -1}, {1, 2}},  // only edge 1
      {{1, -1}, {0, 2}},                       // edges 0 and 1
      {{1, 2}, {2, 1}},                        // edges 0 and 2
  };
  for (const auto& c : cases)
    EXPECT_EQ(FountainPenWithSpeed::getSelectedLineIndex(ref, moved(c.shift)), c.want)
        << c.shift.x() << "," << c.shift.y();
}

TEST_F(FountainPenWithSpeedTest, FirstSamplesOnlyStampOneNib) {
  const QRectF first = pen.moveTo(px(100, 100));
  EXPECT_GT(first.width(), 0);
  EXPECT_EQ(subpaths(pen.path), 1);
  EXPECT_EQ(pen.lineTo(px(120, 100)), QRectF());  // only fills the raw nib
  EXPECT_EQ(subpaths(pen.path), 1);
  const int elements = pen.path.elementCount();
  // No piece has been drawn yet, so there is no end edge to cap and the path must stay as it is.
  pen.end();
  EXPECT_EQ(pen.path.elementCount(), elements);
}

TEST_F(FountainPenWithSpeedTest, StillSampleDrawsNothing) {
  pen.moveTo(px(100, 100));
  pen.lineTo(px(100, 100));
  const int elements = pen.path.elementCount();
  EXPECT_EQ(pen.lineTo(px(100, 100)), QRectF());
  EXPECT_EQ(pen.path.elementCount(), elements);
  ASSERT_TRUE(pen.rawNib[0]);
  // The raw nib is filled in even though nothing was drawn: 100 less half the width of 10 is 95.
  EXPECT_EQ(*pen.rawNib[0], QPointF(95, 95));
}

TEST_F(FountainPenWithSpeedTest, MovingStrokeAddsPiecesAndAnEndCap) {
  pen.moveTo(px(100, 100));
  pen.lineTo(px(130, 100));
  const QRectF piece = pen.lineTo(px(160, 100));
  EXPECT_GT(piece.width(), 0);
  // The stamped first nib and one piece. The second sample only prepared that piece.
  EXPECT_EQ(subpaths(pen.path), 2);
  EXPECT_NE(pen.lastEndIndex1, -1);
  const int before = subpaths(pen.path);
  // A copy of the pen in the same state, so the two ways of ending can be compared. The far point
  // at (500, 500) must have no effect on the path.
  FountainPenWithSpeed viaPoint = pen;
  pen.end();
  EXPECT_GT(subpaths(pen.path), before);
  viaPoint.endWithPoint(px(500, 500));
  EXPECT_EQ(viaPoint.path, pen.path);
  // The outline now reaches the last sample's nib.
  EXPECT_GE(pen.path.boundingRect().right(), 160);
}

struct OutlineCase {
  const char* name;
  std::vector<PenPoint> samples;
  double inkShare;  // how much the ink may differ: a lone nib is all edge
};

// Strokes in pixels of the fixture's board, within 240 x 240.
std::vector<OutlineCase> outlineCases() {
  const auto px = [](double x, double y, double pressure) {
    return PenPoint(0, QPointF(x / 1000, y / 1000), pressure);
  };
  std::vector<OutlineCase> cases = {{"wave with pressure", {}, 0.005},
                                    {"figure of eight", {}, 0.005},
                                    {"sharp turns", {}, 0.005},
                                    {"single point", {px(120, 120, 1)}, 0.04},
                                    {"two points", {px(50, 60, 1), px(180, 150, 0.5)}, 0.04},
                                    {"wandering", {}, 0.005}};
  for (int i = 0; i < 60; ++i)
    cases[0].samples.push_back(
        px(20 + 200.0 * i / 59, 120 + 60 * std::sin(i * 0.25), 0.2 + 0.8 * std::abs(std::sin(i))));
  // Runs a full turn, so the stroke ends where it began, and it crosses itself at (120, 120).
  for (int i = 0; i <= 80; ++i) {
    const double t = 2 * M_PI * i / 80;
    cases[1].samples.push_back(px(120 + 80 * std::sin(t), 120 + 50 * std::sin(2 * t), 0.9));
  }
  // The last three points lie within a few pixels of each other, so the nib turns back on itself
  // in less than its own width at the larger sizes.
  for (const QPointF p : {QPointF(30, 30), QPointF(200, 40), QPointF(40, 70), QPointF(190, 200),
                          QPointF(30, 140), QPointF(35, 141), QPointF(34, 139)})
    cases[2].samples.push_back(px(p.x(), p.y(), 1));
  // Wandering with random pressure, as the benchmark's strokes: bends at every sample.
  QRandomGenerator rng(7);
  double x = 120, y = 120;
  for (int i = 0; i < 300; ++i) {
    x = std::clamp(x + (rng.generateDouble() - 0.5) * 12, 20.0, 220.0);
    y = std::clamp(y + (rng.generateDouble() - 0.5) * 12, 20.0, 220.0);
    cases[5].samples.push_back(px(x, y, 0.3 + 0.6 * rng.generateDouble()));
  }
  return cases;
}

// The image has 240 * ratio real pixels a side, and the ratio set on it keeps the painter's
// coordinates at 240. Black on white lets one colour channel serve as the measure of coverage.
QImage filledBy(const QPainterPath& outline, const QTransform& transform, double ratio) {
  QImage img(int(240 * ratio), int(240 * ratio), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setTransform(transform);
  EXPECT_TRUE(FOutlineFillRasterizer::fill(p, outline, Qt::black));
  return img;
}

// Whether a pixel within two of this one is partly covered.
bool nearAnEdge(const QImage& img, int x, int y) {
  for (int v = std::max(0, y - 2); v <= std::min(img.height() - 1, y + 2); ++v)
    for (int u = std::max(0, x - 2); u <= std::min(img.width() - 1, x + 2); ++u)
      if (const int r = qRed(img.pixel(u, v)); r > 2 && r < 253) return true;
  return false;
}

// Pixels that differ by more than an eighth lie at an edge of the reference, and both put down
// the same ink within `inkShare`.
void expectWithinAntiAliasing(const QImage& reference, const QImage& mine, double inkShare) {
  ASSERT_EQ(reference.size(), mine.size());
  int offEdge = 0;
  double inkReference = 0, inkMine = 0;
  for (int y = 0; y < reference.height(); ++y)
    for (int x = 0; x < reference.width(); ++x) {
      const int a = qRed(reference.pixel(x, y)), b = qRed(mine.pixel(x, y));
      inkReference += 255 - a;
      inkMine += 255 - b;
      if (std::abs(a - b) > 32 && !nearAnEdge(reference, x, y)) ++offEdge;
    }
  EXPECT_EQ(offEdge, 0);
  // Two blank images would agree perfectly, so the reference must hold some ink.
  EXPECT_GT(inkReference, 0);
  EXPECT_NEAR(inkMine, inkReference, inkShare * inkReference);
}

// Where curves became chords (within a tenth of a pixel), the fill keeps its pixels within
// anti-aliasing, plain, turned and scaled, and at twice the pixels. Loops that cross themselves
// still cover what they covered.
TEST_F(FountainPenWithSpeedTest, PolygonOutlineFillsAsTheCurvedOutlineDid) {
  QTransform turned;
  // Turns and enlarges about the middle of the board, (120, 120). The call written last is applied
  // to the points first.
  turned.translate(120, 120).rotate(33).scale(1.3, 1.3).translate(-120, -120);
  const std::vector<std::tuple<const char*, QTransform, double>> drawings = {
      {"plain", {}, 1}, {"turned", turned, 1}, {"ratio 2", {}, 2}};
  for (const double width : {3.0, 10.0, 24.0})
    for (const OutlineCase& c : outlineCases()) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      FountainPenWithSpeed polygons;
      polygons.width = width;
      polygons.moveTo(c.samples[0]);
      for (size_t i = 1; i < c.samples.size(); ++i) polygons.lineTo(c.samples[i]);
      polygons.end();
      // The reference asks this pen for its nibs, so both outlines start from the same corners and
      // differ only in how the pieces are built.
      CurvedFountainOutline curved(polygons);
      curved.build(c.samples);
      for (const auto& [drawing, transform, ratio] : drawings) {
        SCOPED_TRACE(drawing);
        expectWithinAntiAliasing(filledBy(curved.path, transform, ratio),
                                 filledBy(polygons.path, transform, ratio), c.inkShare);
      }
    }
}

// The fill keeps no cells but those each row was given: an outline that leaves the image on
// every side, and so covers pixels up to its edges, fills as Qt's fill does.
TEST_F(FountainPenWithSpeedTest, AnOutlineLeavingTheImageFillsAsQtFillsIt) {
  pen.width = 60;
  // The turning points lie 30 pixels outside the image, while the sides between them cut across
  // its corners, crossing x = 0 at y = 90 and y = 150.
  const QPointF corners[] = {{-30, 120}, {120, -30}, {270, 120}, {120, 270}, {-30, 120}};
  pen.moveTo(px(corners[0].x(), corners[0].y()));
  for (int side = 0; side < 4; ++side)
    for (int k = 1; k <= 20; ++k) {
      const QPointF p = corners[side] + (corners[side + 1] - corners[side]) * (k / 20.0);
      pen.lineTo(px(p.x(), p.y()));
    }
  pen.end();
  QImage qt(240, 240, QImage::Format_ARGB32_Premultiplied);
  qt.fill(Qt::white);
  {
    QPainter p(&qt);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(pen.path, Qt::black);
  }
  const QImage mine = filledBy(pen.path, {}, 1);
  expectWithinAntiAliasing(qt, mine, 0.005);
  // Both cover whole pixels at the image's left and right edges.
  for (const int x : {0, 239}) {
    int covered = 0;
    for (int y = 0; y < 240; ++y)
      covered += qRed(qt.pixel(x, y)) == 0 && qRed(mine.pixel(x, y)) == 0 ? 1 : 0;
    // Makes sure the stroke really covers pixels at the border, without which the comparison would
    // miss the case it is meant for.
    EXPECT_GT(covered, 10) << x;
  }
}

}  // namespace
