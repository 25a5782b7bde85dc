/*
 * Paints the English, staff and tianzige writing backgrounds and checks their geometry by probing
 * single pixels, which must show either the line colour or the bare background. The fixture
 * switches to the infinite canvas, where the size ratio is 1, so that probes can be worked out in
 * whole pixels; the margin test switches back to cover a smaller ratio. Drawables must be made
 * after the flag is set, since some of their measures are fixed at that moment. Further tests
 * cover the defaults, the equality of draw and snapShot, and recolouring.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "model/global_data_manager.h"
#include "painter/custom_painter/english_drawable.h"
#include "painter/custom_painter/four_line_staff_drawable.h"
#include "painter/custom_painter/tianzige_drawable.h"
#include "tests/test_support.h"

namespace {

QImage paint(FPageBgDrawable& bg, int w, int h, bool snapshot = false) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFFFF00FF);  // anything the background must cover
  QPainter p(&img);
  if (snapshot) {
    bg.snapShot(p, QSizeF(w, h));
  } else {
    bg.draw(p, QSizeF(w, h));
  }
  p.end();
  return img;
}

// Sums the three colour channels and leaves alpha out: 0 for equal colours, 765 between black and
// white.
int distance(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

struct Probe {
  int x;
  int y;
  bool ink;  // a line covers it; else the background colour shows
};

struct ProbeCase {
  const char* name;
  std::function<std::shared_ptr<FPageBgDrawable>()> make;
  int w;
  int h;
  std::vector<Probe> probes;
};

class WritingPracticeBackgroundsTest : public WbTest {
 protected:
  void SetUp() override {
    // The base runs first, so nothing it prepares can overwrite the flag set below.
    WbTest::SetUp();
    // Size ratio 1: lines 2 or 3 pixels wide, dashes 10 or 15 long.
    GlobalDataManager::instance().isInfinity = true;
  }
};

std::shared_ptr<FPageBgDrawable> english() { return std::make_shared<EnglishDrawable>(); }
// At 1600 x 900 a stave is (900 - 200) / 4 = 175 high and its lines are 35 apart: 135, 170, 205
// and 240, with the next stave starting its lines at 275 + 35 = 310. The inner lines begin at x =
// 60, so x = 67 is in a dash, 82 in the gap from 75 to 90, and 97 in the next dash.
std::shared_ptr<FPageBgDrawable> staff() { return std::make_shared<FourLineStaffDrawable>(); }
// At 2200 x 900 five squares fill the height, so a side is 180. Eleven take 1980, which leaves
// (2200 - 1980) / 2 = 110 on either side. The first vertical cross line is at 110 + 90 = 200,
// inked at y = 5 and bare at y = 15.
std::shared_ptr<FPageBgDrawable> tianzige() { return std::make_shared<TianzigeDrawable>(); }

TEST_F(WritingPracticeBackgroundsTest, PixelProbesAtTwoBoardSizes) {
  // For English at 1600 x 900 the first top is 0.06 * 900 = 54, the second 54 + 130.5 = 184.5 and
  // the sixth 54 + 652.5 = 706.5. Outer lines start at 0.05 * 1600 = 80. The ruled width is 1440
  // and 1 % of it is 14.4, so inner lines start at 94.4: x = 90 is bare and x = 100 is ink.
  const std::vector<ProbeCase> cases = {
      // Group tops at 0.06 h + i * 0.145 h, lines d / 3 apart, outer lines from 0.05 w, inner
      // lines inset by 1 % of the ruled width.
      {"english 1600x900",
       english,
       1600,
       900,
       {{800, 54, true},
        {800, 70, false},
        {800, 88, true},
        {800, 157, true},
        {800, 30, false},
        {85, 54, true},
        {75, 54, false},
        {90, 88, false},
        {100, 88, true},
        {80, 100, true},
        {80, 170, false},
        {1520, 100, true},
        {800, 184, true},
        {800, 706, true},
        {800, 860, false}}},
      {"english 800x450",
       english,
       800,
       450,
       {{400, 27, true},
        {400, 35, false},
        {400, 44, true},
        {40, 50, true},
        {44, 44, false},
        {50, 44, true},
        {400, 15, false},
        {400, 353, true},
        {760, 60, true}}},
      // Margin 100, staves (h - 200) / 4 high, lines at fifths, side margin 60, inner lines
      // dashed 15 on, 15 off from the left end.
      {"staff 1600x900",
       staff,
       1600,
       900,
       {{800, 135, true},
        {800, 150, false},
        {800, 240, true},
        {50, 135, false},
        {1535, 135, true},
        {1545, 135, false},
        {67, 170, true},
        {82, 170, false},
        {97, 205, true},
        {800, 310, true},
        {800, 100, false},
        {800, 800, false}}},
      {"staff 1280x720",
       staff,
       1280,
       720,
       {{640, 126, true},
        {640, 204, true},
        {640, 140, false},
        {67, 152, true},
        {82, 152, false},
        {1215, 126, true},
        {1225, 126, false},
        {640, 256, true}}},
      // 11 x 5 squares, each with a dashed centre cross (10 on, 10 off).
      {"tianzige 1600x900",
       tianzige,
       1600,
       900,
       {{51, 300, true},
        {30, 300, false},
        {300, 109, true},
        {300, 90, false},
        {119, 114, true},
        {119, 124, false},
        {80, 140, false},
        {1548, 300, true},
        {1570, 300, false},
        {300, 790, true},
        {300, 810, false}}},
      {"tianzige 2200x900",
       tianzige,
       2200,
       900,
       {{110, 450, true},
        {100, 450, false},
        {500, 0, true},
        {200, 5, true},
        {200, 15, false},
        {2089, 450, true},
        {2095, 450, false},
        {150, 60, false},
        {215, 90, true},
        {205, 90, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bg = c.make();
    const QImage img = paint(*bg, c.w, c.h);
    const QRgb back = bg->getBgColor().rgba();
    const QRgb line = bg->getLineColor().rgba();
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
      const QRgb px = img.pixel(p.x, p.y);
      // Ink may be off by a little, because a line that does not fall on whole pixels is blended
      // with the background. Bare pixels must match exactly, so even a faint stray line fails.
      if (p.ink) {
        EXPECT_LT(distance(px, line), 60);
      } else {
        EXPECT_EQ(px, back);
      }
    }
    EXPECT_EQ(img, paint(*bg, c.w, c.h, true));
  }
}

TEST_F(WritingPracticeBackgroundsTest, DefaultsAndTypes) {
  EnglishDrawable e;
  FourLineStaffDrawable s;
  TianzigeDrawable t;
  EXPECT_EQ(e.getType(), 15);
  EXPECT_EQ(s.getType(), 10);
  EXPECT_EQ(t.getType(), 6);
  EXPECT_EQ(e.getBgColor().rgba(), 0xFFFFFFFFu);
  EXPECT_EQ(e.getLineColor().rgba(), 0xFF000000u);
  EXPECT_EQ(s.getBgColor().rgba(), 0xFFF1F3F6u);
  EXPECT_EQ(t.getBgColor().rgba(), 0xFFF1F3F6u);
  EXPECT_EQ(t.getLineColor().rgba(), 0xFF000000u);
  EXPECT_DOUBLE_EQ(e.lineWidth, 3);
  EXPECT_DOUBLE_EQ(s.sideMargin, 60);
}

// Outside the infinite canvas the staff margins follow the ratio at drawing time, the side
// margin the ratio when the background was made.
TEST_F(WritingPracticeBackgroundsTest, StaffMarginsFollowTheSizeRatio) {
  // This must come before the staff is made, as its side margin and line width are computed then.
  GlobalDataManager::instance().isInfinity = false;  // r = 1600 / 3840
  FourLineStaffDrawable s;
  // 60 * 1600 / 3840 = 25, where the ratio 1 of the fixture gives 60.
  EXPECT_NEAR(s.sideMargin, 25, 1e-9);
  EXPECT_NEAR(s.lineWidth, 0.8333333, 1e-6);
  // The top margin shrinks to 100 * 0.4167 = 41.67, so a stave is (900 - 83.33) / 4 = 204.17 high
  // and its lines are 40.83 apart. The first is at 41.67 + 40.83 = 82.5.
  const QImage img = paint(s, 1600, 900);
  const QRgb back = s.getBgColor().rgba();
  // First staff at y = 82.5, 123.3, 164.2, 205.
  EXPECT_NE(img.pixel(800, 82), back);
  // The line around y = 205 is 0.83 wide and spans 204.58 to 205.42, so it covers row 204 in part.
  // That is why these checks ask for a change from the background and not for the line colour.
  EXPECT_NE(img.pixel(800, 204), back);
  EXPECT_EQ(img.pixel(800, 100), back);
  EXPECT_EQ(img.pixel(20, 82), back);
  EXPECT_NE(img.pixel(30, 82), back);
  // Dashes 6.25 long from x = 25: [25, 31.25) drawn, [31.25, 37.5) skipped.
  EXPECT_NE(img.pixel(28, 123), back);
  EXPECT_EQ(img.pixel(34, 123), back);
}

TEST_F(WritingPracticeBackgroundsTest, LineColourReachesSolidAndDashedLines) {
  struct Case {
    const char* name;
    // Takes the colour so that it is set on the concrete class before the object is handed back as
    // its base.
    std::function<std::shared_ptr<FPageBgDrawable>(QColor)> make;
    Probe solid;
    Probe dashed;
  };
  const std::vector<Case> cases = {
      {"staff",
       [](QColor c) {
         auto d = std::make_shared<FourLineStaffDrawable>();
         d->setLineColor(c);
         return d;
       },
       {800, 135, true},
       {67, 170, true}},
      {"tianzige",
       [](QColor c) {
         auto d = std::make_shared<TianzigeDrawable>();
         d->setLineColor(c);
         return d;
       },
       {51, 300, true},
       {119, 114, true}},
      {"english",
       [](QColor c) {
         auto d = std::make_shared<EnglishDrawable>();
         d->setLineColor(c);
         return d;
       },
       {800, 54, true},
       {100, 88, true}},
  };
  const QColor red(255, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bg = c.make(red);
    EXPECT_EQ(bg->getLineColor(), red);
    const QImage img = paint(*bg, 1600, 900);
    // A line left black would be 255 away from red, far over the limit of 40, while slight
    // blending at a line's edge still passes.
    EXPECT_LT(distance(img.pixel(c.solid.x, c.solid.y), red.rgba()), 40);
    EXPECT_LT(distance(img.pixel(c.dashed.x, c.dashed.y), red.rgba()), 40);
  }
}

}  // namespace
