/*
 * Paints the pattern backgrounds into in-memory images and judges them by single pixels, by
 * counting runs of ink along a row or column, or by comparing whole images. paintPattern is the
 * common path: it prepares an opaque red canvas, calls draw or snapShot and hands back the image.
 * The results depend on the drawer size and the isInfinity flag in the shared GlobalDataManager,
 * so tests that need the infinite canvas set the flag before they make a drawable. The last test
 * compares the dot background with a slow reference that draws one ellipse per dot.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "painter/custom_painter/coordinate_grid_drawable.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/empty_bg_drawable.h"
#include "painter/custom_painter/grid_dense_drawable.h"
#include "painter/custom_painter/grid_drawable.h"
#include "painter/custom_painter/horizontal_stripes_drawable.h"
#include "painter/custom_painter/vertical_stripes_drawable.h"
#include "tests/test_support.h"

namespace {

constexpr QRgb kFillRed = 0xFFFF0000;

QImage canvasImage(int w = 1600, int h = 900, QRgb fill = kFillRed) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves new pixels uninitialised, so the fill is what makes two paintings comparable.
  // Opaque red also differs from the backgrounds and lines under test by default, which exposes
  // any pixel a background fails to replace.
  img.fill(fill);
  return img;
}

QImage paintPattern(FPageBgDrawable& bg, QSizeF size, bool snapshot = false, int w = 1600,
                    int h = 900) {
  QImage img = canvasImage(w, h);
  QPainter p(&img);
  if (snapshot) {
    bg.snapShot(p, size);
  } else {
    bg.draw(p, size);
  }
  // Painting has to end before the return, because a local painter is destroyed only after the
  // return value has been set up, while it would still be active on the image.
  p.end();
  return img;
}

// Ink runs along a row or a column: pixels that differ from the background colour.
int countRuns(const QImage& img, bool alongRow, int fixed, QRgb bg) {
  int runs = 0;
  bool inRun = false;
  const int n = alongRow ? img.width() : img.height();
  for (int i = 0; i < n; ++i) {
    const QRgb px = alongRow ? img.pixel(i, fixed) : img.pixel(fixed, i);
    // The three channel differences are summed and must exceed 30, so a shift of 10 in each
    // channel still counts as background. Alpha is ignored.
    const bool ink =
        qAbs(qRed(px) - qRed(bg)) + qAbs(qGreen(px) - qGreen(bg)) + qAbs(qBlue(px) - qBlue(bg)) >
        30;
    if (ink && !inRun) ++runs;
    // Remembering the previous pixel makes a line several pixels wide, or one smeared over two
    // pixels by anti-aliasing, count once. A line that touches pixel 0 counts too, since inRun
    // starts false.
    inRun = ink;
  }
  return runs;
}

// The limit of 60 lies between black ink and the darker of the tested background colours,
// 0xFF565657, whose channels are 86 and 87, so bare background is not taken for a line.
bool isDark(QRgb px) { return qRed(px) < 60 && qGreen(px) < 60 && qBlue(px) < 60; }

class PatternBackgroundsTest : public WbTest {};

struct PatternCase {
  const char* name;
  // A factory and not a finished object, so that the drawable is made inside the test, after the
  // shared state its line width is computed from has been set.
  std::function<std::shared_ptr<FPageBgDrawable>()> make;
  int type;
  QRgb bg;
  QRgb lineColor;
};

std::vector<PatternCase> patternCases() {
  return {
      {"empty", [] { return std::make_shared<EmptyBgDrawable>(); }, 9, 0xFF565657, 0xFF000000},
      {"dot", [] { return std::make_shared<DotDrawable>(); }, 8, 0xFF565657, 0xFF000000},
      {"grid", [] { return std::make_shared<GridDrawable>(); }, 3, 0xFFF1F3F6, 0xFF000000},
      {"dense", [] { return std::make_shared<GridDenseDrawable>(); }, 7, 0xFFF1F3F6, 0xFF000000},
      {"coord", [] { return std::make_shared<CoordinateGridDrawable>(); }, 11, 0xFF565657,
       0xFF000000},
      {"hstripes", [] { return std::make_shared<HorizontalStripesDrawable>(); }, 12, 0xFFF1F3F6,
       0xFF000000},
      {"vstripes", [] { return std::make_shared<VerticalStripesDrawable>(); }, 13, 0xFFF1F3F6,
       0xFF000000},
  };
}

TEST_F(PatternBackgroundsTest, DefaultsTypesAndSnapshotEqualsDraw) {
  for (const auto& c : patternCases()) {
    SCOPED_TRACE(c.name);
    auto bg = c.make();
    EXPECT_EQ(bg->getType(), c.type);
    EXPECT_EQ(bg->getBgColor().rgba(), c.bg);
    EXPECT_EQ(bg->getLineColor().rgba(), c.lineColor);
    const QImage drawn = paintPattern(*bg, QSizeF(1600, 900));
    // Both images come from the same object, so equality also requires that the first painting
    // leaves nothing behind that alters the second.
    EXPECT_EQ(drawn, paintPattern(*bg, QSizeF(1600, 900), true));
    // The background colour replaces what the canvas held: no red survives in a corner cell.
    EXPECT_EQ(drawn.pixel(40, 40), c.bg);
  }
}

TEST_F(PatternBackgroundsTest, LineWidthIsFixedWhenMade) {
  GridDrawable grid;
  // The size ratio is the drawer width over 3840: 1600 / 3840 = 0.4167, and twice that is 0.8333.
  EXPECT_NEAR(grid.lineWidth, 2 * 1600.0 / 3840.0, 1e-12);
  EXPECT_NEAR(grid.linePaint.widthF(), 0.8333333333, 1e-9);
  GlobalDataManager::instance().setDrawerWidth(800);
  GlobalDataManager::instance().setDrawerHeight(450);
  // The drawer is now half as wide, yet the existing grid keeps 0.8333. A grid made after the
  // change gets 2 * 800 / 3840 = 0.4167.
  EXPECT_NEAR(grid.lineWidth, 0.8333333333, 1e-9);
  EXPECT_NEAR(GridDrawable().lineWidth, 2 * 800.0 / 3840.0, 1e-12);
}

// Line counts at 1600 x 900, drawn with width 2 (r = 1) so the edge lines are plain to see.
struct LineCountCase {
  const char* name;
  std::function<std::shared_ptr<FPageBgDrawable>()> make;
  int vertical;    // runs along the row y = probeY
  int horizontal;  // runs along the column x = probeX
  // The probe row and column must run between lines. Along a line the whole row would be ink and
  // count as a single run.
  int probeX;
  int probeY;
};

TEST_F(PatternBackgroundsTest, LineCountsAt1600x900) {
  GlobalDataManager::instance().isInfinity = true;
  // The flag gives ratio 1 and must be set before c.make() fixes the line width. The stripe counts
  // are one less than the number of parts, as the edges carry no line: 900 / 12 = 75 puts lines at
  // 75, 150 and so on to 825, which makes 11, and 22 parts of the width make 21.
  const std::vector<LineCountCase> cases = {
      {"grid", [] { return std::make_shared<GridDrawable>(); }, 19, 11, 45, 45},
      {"dense", [] { return std::make_shared<GridDenseDrawable>(); }, 25, 14, 33, 33},
      {"hstripes", [] { return std::make_shared<HorizontalStripesDrawable>(); }, 0, 11, 800, 40},
      {"vstripes", [] { return std::make_shared<VerticalStripesDrawable>(); }, 21, 0, 40, 450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bg = c.make();
    const QImage img = paintPattern(*bg, QSizeF(1600, 900));
    const QRgb back = bg->getBgColor().rgba();
    EXPECT_EQ(countRuns(img, true, c.probeY, back), c.vertical);
    EXPECT_EQ(countRuns(img, false, c.probeX, back), c.horizontal);
  }
}

TEST_F(PatternBackgroundsTest, StripesSitAtTwelfthsAndTwentySecondths) {
  GlobalDataManager::instance().isInfinity = true;
  HorizontalStripesDrawable h;
  const QImage hi = paintPattern(h, QSizeF(1600, 900));
  EXPECT_TRUE(isDark(hi.pixel(800, 75)));
  EXPECT_TRUE(isDark(hi.pixel(800, 825)));
  // Rows 2 and 897 lie near the canvas edges, well away from the first stripe at 75 and the last
  // at 825, so a line drawn on either edge would be noticed here.
  EXPECT_EQ(hi.pixel(800, 2), h.getBgColor().rgba());
  EXPECT_EQ(hi.pixel(800, 897), h.getBgColor().rgba());
  VerticalStripesDrawable v;
  // A width of 2200 makes one twenty-second exactly 100 pixels, so the first and last lines fall
  // on whole coordinates, 100 and 21 * 100 = 2100.
  const QImage vi = paintPattern(v, QSizeF(2200, 900), false, 2200, 900);
  EXPECT_TRUE(isDark(vi.pixel(100, 450)));
  EXPECT_TRUE(isDark(vi.pixel(2100, 450)));
  EXPECT_EQ(vi.pixel(2, 450), v.getBgColor().rgba());
}

TEST_F(PatternBackgroundsTest, DotsEveryFifteenPixels) {
  DotDrawable dot;
  const QImage img = paintPattern(dot, QSizeF(1600, 900));
  const QRgb dark = DefaultBgColors::DarkBgColor().rgba();
  // Centres lie at 7.5, 22.5 and so on, so (0, 0) and (15, 15) are cell corners, as far from the
  // dots as a point can be.
  EXPECT_EQ(img.pixel(0, 0), dark);
  EXPECT_EQ(img.pixel(15, 15), dark);
  // Dot centres: lighter than the dark colour (a faint light dot).
  for (const QPoint c : {QPoint(7, 7), QPoint(22, 7), QPoint(1597, 892), QPoint(7, 892)}) {
    // Packs both coordinates into one number for the failure text: (1597, 892) shows as 15970892.
    SCOPED_TRACE(c.x() * 10000 + c.y());
    EXPECT_GT(qRed(img.pixel(c)), qRed(dark));
  }
  // 107 columns along the row through the first dot centres (the last at x = 1597.5).
  int columns = 0;
  for (int x = 0; x < 1600; ++x) {
    const bool lit = qRed(img.pixel(x, 7)) > qRed(dark);
    // The x > 0 check has to come first, because pixel(-1, 7) would lie outside the image. A
    // column is counted where a lit pixel follows an unlit one, however wide the dot is.
    const bool prevLit = x > 0 && qRed(img.pixel(x - 1, 7)) > qRed(dark);
    if (lit && !prevLit) ++columns;
  }
  EXPECT_EQ(columns, 107);
}

TEST_F(PatternBackgroundsTest, PlainAndDotAreTransparentOnInfiniteCanvas) {
  GlobalDataManager::instance().isInfinity = true;
  EmptyBgDrawable empty;
  DotDrawable dot;
  // The list type is spelled out because &empty and &dot are pointers to different classes, from
  // which a braced list cannot deduce a common type.
  for (FPageBgDrawable* bg : std::initializer_list<FPageBgDrawable*>{&empty, &dot}) {
    const QImage img = paintPattern(*bg, QSizeF(1600, 900));
    // The canvas started opaque red, so alpha 0 shows that the pixels were cleared and not just
    // left alone. (7, 7) is where a dot would sit on a finite canvas.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(7, 7)), 0);
    EXPECT_EQ(qAlpha(img.pixel(1599, 899)), 0);
  }
}

TEST_F(PatternBackgroundsTest, ClearingFillLeavesOutsideTheSizeTransparent) {
  EmptyBgDrawable empty;
  // The canvas stays 1600 x 900 while the background is told 800 x 450. (1000, 600) was red
  // before, so the clearing must reach beyond the size although the fill stops at it.
  const QImage img = paintPattern(empty, QSizeF(800, 450));
  EXPECT_EQ(img.pixel(10, 10), DefaultBgColors::DarkBgColor().rgba());
  EXPECT_EQ(qAlpha(img.pixel(1000, 600)), 0);
}

TEST_F(PatternBackgroundsTest, CoordinateGridAxesAndArrows) {
  GlobalDataManager::instance().isInfinity = true;  // r = 1: lines 2 wide, arrows 20 long
  CoordinateGridDrawable grid;
  QImage img = paintPattern(grid, QSizeF(1600, 900));
  EXPECT_EQ(grid.rowCount, 26);
  // X axis at y = 452.17, Y axis at x = 800, both black.
  EXPECT_TRUE(isDark(img.pixel(100, 452)));
  EXPECT_TRUE(isDark(img.pixel(800, 300)));
  // Arrow heads: the X one ends 20 back and 10 aside of (1600, 452.17), the Y one at the top.
  EXPECT_TRUE(isDark(img.pixel(1590, 447)));
  // Both probes sit halfway along an arm, 10 back and 5 aside of the tip: (1600 - 10, 452 - 5) for
  // the X axis and (800 - 5, 0 + 10) for the Y axis.
  EXPECT_TRUE(isDark(img.pixel(795, 10)));
  // A grid line is faint, far from the axis black.
  const QRgb gridPx = img.pixel(35, 100);
  EXPECT_NE(gridPx, grid.getBgColor().rgba());
  EXPECT_FALSE(isDark(gridPx));

  // The new colour must reach the axes and arrow heads but not the grid lines: gridPx, saved
  // before the change, has to come back unaltered, and gridColor stays black at alpha 0x33, which
  // is 51 / 255 or one fifth.
  grid.setLineColor(QColor(255, 0, 0));
  EXPECT_EQ(grid.getLineColor().rgba(), kFillRed);
  img = paintPattern(grid, QSizeF(1600, 900));
  EXPECT_EQ(img.pixel(100, 452), kFillRed);
  EXPECT_EQ(img.pixel(800, 300), kFillRed);
  // The arrow arm is slanted and its edge pixels are blended, so strong red is enough here, while
  // the axes must match exactly.
  EXPECT_GT(qRed(img.pixel(1590, 447)), 200);
  EXPECT_EQ(img.pixel(35, 100), gridPx);
  EXPECT_EQ(grid.gridColor.rgba(), 0x33000000u);
}

TEST_F(PatternBackgroundsTest, SetLineColorRecoloursTheLines) {
  GlobalDataManager::instance().isInfinity = true;
  GridDrawable grid;
  grid.setLineColor(QColor(255, 0, 0));
  EXPECT_EQ(grid.getLineColor().rgba(), kFillRed);
  const QImage img = paintPattern(grid, QSizeF(1600, 900));
  // The edge line is 2 wide around x = 0 and covers -1 to 1, so column 0 is fully covered and has
  // the exact colour.
  EXPECT_EQ(img.pixel(0, 45), kFillRed);
  EXPECT_EQ(img.pixel(45, 45), grid.getBgColor().rgba());
}

TEST_F(PatternBackgroundsTest, DegenerateSizesDrawOnlyTheFill) {
  for (const auto& c : patternCases()) {
    SCOPED_TRACE(c.name);
    auto bg = c.make();
    // The sizes include empty, negative and almost flat ones. A height of 1e-9 passes a test for
    // emptiness, yet dividing by it or by a cell derived from it can give a huge line count.
    for (const QSizeF size :
         {QSizeF(0, 0), QSizeF(1600, 0), QSizeF(0, 900), QSizeF(-5, -5), QSizeF(1600, 1e-9)}) {
      const QImage img = paintPattern(*bg, size);
      // Two results are accepted, transparent or plain background, as the fill may not reach (800,
      // 450). Leftover red or a line through this pixel fails.
      EXPECT_EQ(qAlpha(img.pixel(800, 450)) == 0 || img.pixel(800, 450) == c.bg, true);
    }
  }
}

}  // namespace

namespace {

// The dots as they were first drawn, one anti-aliased ellipse each, on a plain fill.
void drawDotsOneByOne(QPainter& p, QSizeF size) {
  // The plain background has the same default colour as the dot background, so any difference
  // between the two images comes from the dots.
  EmptyBgDrawable plain;
  plain.draw(p, size);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // Without this the default pen would outline the ellipses and make the dots larger than kRadius.
  p.setPen(Qt::NoPen);
  p.setBrush(DefaultBgColors::DotColor());
  for (double x = DotDrawable::kOffset; x < size.width(); x += DotDrawable::kPitch) {
    for (double y = DotDrawable::kOffset; y < size.height(); y += DotDrawable::kPitch) {
      p.drawEllipse(QPointF(x, y), DotDrawable::kRadius, DotDrawable::kRadius);
    }
  }
  p.restore();
}

// Takes the worst pixel, not an average, so one misplaced dot cannot be hidden by a large matching
// area. The loops follow the size of a, so b must be at least as large.
int largestChannelDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                       qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
    }
  }
  return most;
}

struct DotCase {
  const char* name;
  double ratio;  // the image's device pixel ratio
  QSizeF size;
  QTransform transform;
  // Largest channel difference: 1 where every dot keeps its exact sub-pixel phase (the
  // rasteriser rounds a faint edge pixel differently now and then), 2 where phases are rounded
  // to 1/64 px.
  int allowed;
};

// The dots are copied from one drawn dot per sub-pixel phase: the pixels stay those of one
// ellipse per dot, at every ratio, size, offset and scale, and where copies cannot serve.
TEST_F(PatternBackgroundsTest, CopiedDotsEqualDotsDrawnOneByOne) {
  // At ratio 1.25 the pitch is 18.75 pixels and the centres start at 9.375, so the phases repeat
  // as .375, .125, .875, .625 and can be kept exactly. An offset of 0.3 puts a centre at 7.8, and
  // .8 is 51.2 / 64, which has to be rounded.
  const std::vector<DotCase> cases = {
      {"ratio 1", 1.0, QSizeF(1600, 900), {}, 1},
      {"ratio 1.25", 1.25, QSizeF(1600, 900), {}, 1},
      {"ratio 1.5", 1.5, QSizeF(1280, 720), {}, 1},
      {"ratio 2", 2.0, QSizeF(800, 450), {}, 1},
      {"ratio 1.1, fractional size", 1.1, QSizeF(801.3, 450.7), {}, 2},
      {"fractional offset", 1.0, QSizeF(1600, 900), QTransform::fromTranslate(0.3, 0.7), 2},
      {"scaled export", 1.0, QSizeF(1600, 900), QTransform::fromScale(0.5, 0.5), 1},
      {"scaled into overlap", 1.0, QSizeF(1600, 900), QTransform::fromScale(0.1, 0.1), 0},
      {"rotated", 1.0, QSizeF(800, 450), QTransform().rotate(10), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is given in device pixels, rounded up, with 4 to spare so that dots or fill
    // running past the size also show up as a difference. At ratio 1.1, 801.3 * 1.1 = 881.43 gives
    // 882 + 4 = 886.
    const QSize pixels(static_cast<int>(std::ceil(c.size.width() * c.ratio)) + 4,
                       static_cast<int>(std::ceil(c.size.height() * c.ratio)) + 4);
    // Both versions go through this one function, so ratio, hints, transform and the red ground
    // are the same and the way of drawing is all that differs.
    auto paint = [&](const std::function<void(QPainter&)>& how) {
      QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
      img.setDevicePixelRatio(c.ratio);
      img.fill(kFillRed);
      QPainter p(&img);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      p.setTransform(c.transform);
      how(p);
      p.end();
      return img;
    };
    DotDrawable dot;
    const QImage copied = paint([&](QPainter& p) { dot.draw(p, c.size); });
    const QImage oneByOne = paint([&](QPainter& p) { drawDotsOneByOne(p, c.size); });
    EXPECT_LE(largestChannelDifference(copied, oneByOne), c.allowed);
  }
}

}  // namespace
