/*
 * Tests the text graphic: measuring, drawing, export, hit tests, property changes and cloning.
 * Position and font size are fractions of the drawer, so the fixture fixes it at 1600 x 900 to
 * make pixel values predictable. Drawing is what fills in the measured width and height, and the
 * hit tests rely on that box, so tests that do not draw set it by hand. A move gathers in the
 * matrix first; transformEnd then carries it into the transformed position, while the typed
 * position stays as it was.
 */
#include "graphic/f_graphic_text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

class FGraphicTextTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    setDrawer(1600, 900);
  }

  static void setDrawer(int w, int h) {
    GlobalDataManager::instance().setDrawerWidth(w);
    GlobalDataManager::instance().setDrawerHeight(h);
  }

  // A text whose hit-test box is exactly (100, 100) to (300, 200) in pixels.
  static FGraphicTextPtr boxedText() {
    // The measured size is written directly in place of a draw, which keeps the box independent of
    // the fonts installed.
    auto t = std::make_shared<FGraphicText>();
    t->setPosition(100.0 / 1600, 100.0 / 900);
    t->measuredWidth = 200;
    t->measuredHeight = 100;
    return t;
  }

  // Bounding box of the pixels that differ from white.
  static QRect inked(const QImage& img) {
    // Starts as a null rectangle, which the union ignores, so an untouched image gives an empty
    // box.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
  }

  static QImage canvas() {
    QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
  }
};

TEST_F(FGraphicTextTest, FactoryMakesATextForItsType) {
  const auto g = FGraphicAppGenerator::generateGraphic(FGraphicType::typeText);
  ASSERT_TRUE(std::dynamic_pointer_cast<FGraphicText>(g));
  EXPECT_EQ(g->getType(), 30);
}

TEST_F(FGraphicTextTest, EraserRegionTable) {
  struct Case {
    const char* name;
    QRectF eraser;
    bool hit;
  };
  // A region test has to catch overlap in which neither shape has a corner in the other, as in the
  // third row, where a tall thin eraser passes right through. In the last row the eraser ends at y
  // = 80 + 20 = 100, exactly on the top edge, and still hits.
  const Case cases[] = {
      {"a box corner inside the eraser", QRectF(280, 180, 50, 50), true},
      {"the eraser wholly inside the box", QRectF(150, 120, 20, 20), true},
      {"edges crossing, no corner of either inside", QRectF(150, 50, 20, 300), true},
      {"disjoint", QRectF(400, 400, 50, 50), false},
      {"touching the right edge from outside: half-open", QRectF(301, 100, 20, 20), false},
      {"the eraser's lower edge lying on the box's top edge", QRectF(150, 80, 20, 20), true},
  };
  const auto t = boxedText();
  for (const Case& c : cases) EXPECT_EQ(t->intersectRegion(c.eraser), c.hit) << c.name;
}

TEST_F(FGraphicTextTest, PixelSizeFollowsTheBoardHeight) {
  auto t = std::make_shared<FGraphicText>();
  t->fontSize = 0.05;
  // The width stays at 1600 while the height changes: 0.05 * 900 = 45 and 0.05 * 600 = 30.
  for (const auto& [height, px] : {std::pair{900, 45}, std::pair{600, 30}}) {
    setDrawer(1600, height);
    EXPECT_DOUBLE_EQ(t->pixelSize(), px);
    EXPECT_EQ(FGraphicText::textFont(t->pixelSize(), true).pixelSize(), px);
  }
}

TEST_F(FGraphicTextTest, DrawMeasuresOneLinePerLineBreak) {
  auto t = std::make_shared<FGraphicText>();
  t->fontSize = 0.05;  // 45 px
  t->text = "abc\nabcdef\nab";
  EXPECT_EQ(t->measuredWidth, 0);
  QImage img = canvas();
  QPainter p(&img);
  t->draw(p);
  p.end();
  // Line height equals the pixel size, not the font's own line spacing, so three lines measure
  // 135.
  EXPECT_DOUBLE_EQ(t->measuredHeight, 3 * 45);
  const QFont font = FGraphicText::textFont(45, true);
  // The widest line sets the width, here the middle one.
  EXPECT_DOUBLE_EQ(t->measuredWidth, QFontMetricsF(font).horizontalAdvance("abcdef"));
  // The bound is the same box before any matrix.
  EXPECT_EQ(t->getBound().size(), QSizeF(t->measuredWidth, t->measuredHeight));
}

TEST_F(FGraphicTextTest, ChineseGlyphsAreDrawn) {
  auto t = std::make_shared<FGraphicText>();
  t->fontSize = 0.05;
  t->text = "你好";
  QImage img = canvas();
  QPainter p(&img);
  t->draw(p);
  p.end();
  const QRect box = inked(img);
  // An assertion that stops the test, since sizes of an empty box would say nothing about the
  // glyphs.
  ASSERT_FALSE(box.isEmpty());
  // Two full-width glyphs: about two font sizes wide, not a pair of narrow empty boxes.
  EXPECT_GT(box.width(), 70);
  EXPECT_GT(box.height(), 30);
}

TEST_F(FGraphicTextTest, SnapshotOfATransformedTextLandsWhereItWasMoved) {
  auto t = std::make_shared<FGraphicText>();
  t->fontSize = 0.05;
  t->text = "Moved";
  t->setPosition(100.0 / 1600, 100.0 / 900);
  t->transform(Matrix4::translationValues(600, 400));
  t->transformEnd();
  // The typed position plus the move: 100 + 600 = 700 across and 100 + 400 = 500 down.
  EXPECT_NEAR(t->transformedX * 1600, 700, 1e-9);
  EXPECT_NEAR(t->transformedY * 900, 500, 1e-9);

  QImage board = canvas();
  QPainter pb(&board);
  t->draw(pb);
  pb.end();
  QImage exported = canvas();
  QPainter pe(&exported);
  t->snapShot(pe);
  pe.end();
  const QRect box = inked(exported);
  ASSERT_FALSE(box.isEmpty());
  // Export and board drawing must ink the same box, so the matrix has to count once in both;
  // applied twice, it would shift the exported text by another (600, 400).
  EXPECT_EQ(box, inked(board));
  EXPECT_GE(box.left(), 700);
  EXPECT_GE(box.top(), 500);
  // The copied area contains (100, 100), where the text stood before the move.
  EXPECT_TRUE(inked(exported.copy(0, 0, 600, 400)).isEmpty());  // nothing left where it was typed
}

TEST_F(FGraphicTextTest, HiddenTextIsNotExported) {
  auto t = std::make_shared<FGraphicText>();
  t->text = "gone";
  t->fontSize = 0.05;
  // Hiding has to be honoured by snapShot itself, as draw is not called here.
  t->shown = false;
  QImage img = canvas();
  QPainter p(&img);
  t->snapShot(p);
  p.end();
  EXPECT_TRUE(inked(img).isEmpty());
}

TEST_F(FGraphicTextTest, PointAndLassoTestsUseTheMeasuredBox) {
  const auto t = boxedText();
  EXPECT_TRUE(t->intersect(QPointF(150, 150), QPointF(1000, 1000)));
  // This line does pass through the box, being at y = 133 when x = 300, but both its ends lie
  // outside. Passing through is not enough for a hit, while the line above has an end inside.
  EXPECT_FALSE(t->intersect(QPointF(50, 50), QPointF(350, 150)));
  QPainterPath lasso;
  lasso.addRect(QRectF(250, 150, 100, 100));  // holds the bottom-right corner
  EXPECT_TRUE(t->intersectPath(lasso));
  QPainterPath inside;
  inside.addRect(QRectF(150, 120, 20, 20));  // inside the box, no corner in it
  // The same rectangle is a hit for intersectRegion in the eraser table; the lasso test differs
  // because it looks for corners of the box.
  EXPECT_FALSE(t->intersectPath(inside));
}

TEST_F(FGraphicTextTest, TransformEndMovesTheTestedBoxNotThePosition) {
  const auto t = boxedText();
  t->transform(Matrix4::translationValues(160, 90));
  t->transformEnd();
  EXPECT_DOUBLE_EQ(t->x, 100.0 / 1600);
  // (100 + 160) / 1600, while x above keeps the typed 100 / 1600.
  EXPECT_NEAR(t->transformedX, 260.0 / 1600, 1e-12);
  EXPECT_NEAR(t->transformedY, 190.0 / 900, 1e-12);
  EXPECT_FALSE(t->intersect(QPointF(150, 150), QPointF(150, 150)));
  // The box now runs from (260, 190) to (460, 290), which holds (300, 250) but no longer the point
  // (150, 150).
  EXPECT_TRUE(t->intersect(QPointF(300, 250), QPointF(300, 250)));
}

TEST_F(FGraphicTextTest, PropsAndModify) {
  auto t = std::make_shared<FGraphicText>();
  t->index = 4;
  ASSERT_TRUE(t->modify(Json::parse(
      R"({"text":"hi","fontSize":0.03,"color":"#12ab34","x":0.25,"y":0.5,"index":9})")));
  EXPECT_EQ(t->index, 4);  // not the text's to change
  // Comparing the dumped string fixes the key order as well as the values, and shows that the
  // colour comes back in upper case.
  EXPECT_EQ(t->getProps().dump(),
            R"({"index":4,"text":"hi","fontSize":0.03,"color":"#12AB34","x":0.25,"y":0.5})");
  // The transformed position is not touched by modify.
  EXPECT_EQ(t->transformedX, 0);
}

TEST_F(FGraphicTextTest, ModifyTakesIntegersForRealsAndAnArgbColour) {
  auto t = std::make_shared<FGraphicText>();
  // 4294901760 is 0xFFFF0000: alpha 255, red 255, green and blue 0.
  ASSERT_TRUE(t->modify(Json::parse(R"({"fontSize":1,"x":0,"y":1,"color":4294901760})")));
  EXPECT_DOUBLE_EQ(t->fontSize, 1.0);
  EXPECT_DOUBLE_EQ(t->y, 1.0);
  EXPECT_EQ(t->color, QColor(255, 0, 0));
}

TEST_F(FGraphicTextTest, ModifyWithOneBadValueChangesNothing) {
  // Rows pair a bad value with a valid one, so a modify that stored fields as it read them would
  // leave text or x changed.
  const char* bad[] = {
      R"({"text":"new","fontSize":"big"})",
      R"({"text":"new","x":0.5,"y":null})",
      R"({"text":7,"x":0.5})",
      R"({"text":"new","color":"not hex"})",
      R"({"x":0.5,"y":true})",
  };
  for (const char* props : bad) {
    auto t = std::make_shared<FGraphicText>();
    t->text = "old";
    EXPECT_FALSE(t->modify(Json::parse(props))) << props;
    EXPECT_EQ(t->text, "old") << props;
    EXPECT_EQ(t->x, 0) << props;
    // 14 is the size a new text starts with.
    EXPECT_EQ(t->fontSize, 14) << props;
  }
}

TEST_F(FGraphicTextTest, CloneCopiesTheTextAndItsMatrices) {
  auto t = boxedText();
  t->gid = "g_1_ABC_5";
  t->text = "copy me";
  t->fontSize = 0.04;
  t->color = QColor(1, 2, 3);
  t->setCanvasSize(3840, 2160);
  t->transform(Matrix4::translationValues(16, 9));
  const auto c = std::dynamic_pointer_cast<FGraphicText>(t->clone());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->gid.rfind("g_1_ABC_5_c_", 0), 0u);
  EXPECT_EQ(c->text, "copy me");
  EXPECT_EQ(c->fontSize, 0.04);
  EXPECT_EQ(c->color, QColor(1, 2, 3));
  EXPECT_EQ(c->measuredWidth, 200);
  EXPECT_EQ(c->curWidth, 3840);
  ASSERT_TRUE(c->transformMatrix);
  EXPECT_EQ(c->transformMatrix->storage(), t->transformMatrix->storage());
  // transformEnd was never called on the source, yet the copy's transformed position already
  // includes the move of 16 pixels, so cloning works it out from the matrix.
  EXPECT_NEAR(c->transformedX, (100.0 + 16) / 1600, 1e-12);
  // Without a matrix the copy has none either.
  const auto plain = std::dynamic_pointer_cast<FGraphicText>(boxedText()->clone());
  EXPECT_FALSE(plain->transformMatrix);
}

}  // namespace
