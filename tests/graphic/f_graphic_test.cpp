/*
 * Tests the graphic base class through a minimal subclass that paints a red square, together with
 * the generator that creates graphics and the table of type names. Transforms are followed in two
 * forms, a pixel matrix and a relative one whose translation is a fraction of the drawer, from
 * which the pixel matrix can be rebuilt after a resize. Sizes come from the global data manager,
 * so the numbers hold for the 1600 x 900 drawer the fixture starts with.
 */
#include "graphic/f_graphic.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <regex>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "tests/test_support.h"

namespace {

// A 10 x 10 red square at the origin.
class SquareGraphic : public FGraphic {
 public:
  int getType() const override { return 99; }
  void onDraw(QPainter& canvas) override {
    ++drawCalls;
    canvas.fillRect(QRectF(0, 0, 10, 10), Qt::red);
  }
  QRectF getBound() override { return QRectF(0, 0, 10, 10); }
  // Tells a skipped draw from one that ran but left no visible pixel.
  int drawCalls = 0;
};

class FGraphicTest : public WbTest {
 protected:
  QImage canvas() {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
  }
};

TEST_F(FGraphicTest, DrawHonoursShownAndMatrix) {
  SquareGraphic g;
  QImage img = canvas();
  {
    // The inner scope destroys the painter, and so ends it, before the image is read.
    QPainter p(&img);
    g.shown = false;
    g.draw(p);
  }
  EXPECT_EQ(g.drawCalls, 0);
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
  g.shown = true;
  g.transform(Matrix4::translationValues(20, 20));
  {
    QPainter p(&img);
    g.draw(p);
    EXPECT_TRUE(p.transform().isIdentity());  // restored
  }
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(25, 25), qRgb(255, 0, 0));
}

TEST_F(FGraphicTest, TransformAccumulatesAndKeepsRelative) {
  SquareGraphic g;
  g.transform(Matrix4::translationValues(160, 90));
  ASSERT_TRUE(g.relativeMatrix);
  // Pixels become fractions of the drawer: 160 / 1600 and 90 / 900 are both 0.1.
  EXPECT_DOUBLE_EQ((*g.relativeMatrix)[12], 0.1);
  EXPECT_DOUBLE_EQ((*g.relativeMatrix)[13], 0.1);
  g.transform(Matrix4::diagonal3Values(2, 2));  // newest step applied last
  // Moved first, then doubled: (1 + 160) * 2 = 322 and (1 + 90) * 2 = 182. In the opposite order
  // the result would be (162, 92).
  EXPECT_EQ(g.transformMatrix->map({1, 1}), QPointF(322, 182));
  // A new drawer size rebuilds the pixel translation from the relative one.
  GlobalDataManager::instance().setDrawerWidth(3200);
  g.updateTransformMatrix();
  // The doubling also took the relative translation from 0.1 to 0.2, so at the new width it is 640
  // pixels.
  EXPECT_DOUBLE_EQ((*g.transformMatrix)[12], 0.2 * 3200);
}

TEST_F(FGraphicTest, InfiniteCanvasPixelScale) {
  auto& gdm = GlobalDataManager::instance();
  gdm.isInfinity = true;
  SquareGraphic g;
  g.setCanvasSize(1920, 1080);
  const auto [sx, sy] = g.pixelScale();
  // On an infinite canvas the scale is the drawer size times the graphic's canvas size over 3840 x
  // 2160: 800 across here, and 450 down.
  EXPECT_DOUBLE_EQ(sx, 1600.0 * 1920 / 3840);
  EXPECT_DOUBLE_EQ(sy, 900.0 * 1080 / 2160);
  // Drawn for no canvas: the scale is 0 and the relative matrix is identity.
  SquareGraphic h;
  h.transform(Matrix4::translationValues(5, 5));
  EXPECT_TRUE(h.relativeMatrix->isIdentity());
}

TEST_F(FGraphicTest, MapRadius) {
  EXPECT_DOUBLE_EQ(FGraphic::mapRadius(Matrix4(), 4), 4);
  EXPECT_NEAR(FGraphic::mapRadius(Matrix4::rotationZ(1.1), 4), 4, 1e-12);
  // The larger scale decides: 3 * 4 = 12, not the mean of 10.
  EXPECT_DOUBLE_EQ(FGraphic::mapRadius(Matrix4::diagonal3Values(2, 3), 4), 12);
}

TEST_F(FGraphicTest, PropsAndModify) {
  SquareGraphic g;
  EXPECT_EQ(g.getProps().dump(), R"({"index":-1})");
  EXPECT_TRUE(g.modify(Json::parse(R"({"other":1})")));
  EXPECT_EQ(g.index, -1);
  EXPECT_TRUE(g.modify(Json::parse(R"({"index":4})")));
  EXPECT_EQ(g.index, 4);
  EXPECT_FALSE(g.modify(Json::parse(R"({"index":"7"})")));
  // A number too large for an int is refused like the string above, and the index keeps its 4.
  EXPECT_FALSE(g.modify(Json::parse(R"({"index":1e40})")));
  EXPECT_EQ(g.index, 4);
}

TEST_F(FGraphicTest, CloneIdsAreDigits) {
  // Three numbers from 65 to 89 run together, six digits in all. Ids vary between calls, hence the
  // many rounds.
  const std::regex pattern("(6[5-9]|7[0-9]|8[0-9]){3}");
  for (int i = 0; i < 200; ++i) {
    const auto id = FGraphic::generateCloneGraphicId();
    ASSERT_TRUE(std::regex_match(id, pattern)) << id;
  }
  SquareGraphic g;
  g.gid = "g_1_ABC_5";
  EXPECT_TRUE(std::regex_match(g.makeCloneGid(), std::regex(R"(g_1_ABC_5_c_\d{6}_\d{1,2})")));
}

TEST_F(FGraphicTest, GeneratorIdsAndUnknownTypes) {
  FGraphicGenerator gen;
  gen.addCreator(99, [] { return std::make_shared<SquareGraphic>(); });
  const auto a = gen.createGraphic(99);
  ASSERT_TRUE(a);
  EXPECT_TRUE(std::regex_match(a->gid, std::regex(R"(g_1_[A-Z]{3}_(0|[1-9]\d{0,2}))"))) << a->gid;
  EXPECT_FALSE(gen.createGraphic(1234));  // unknown, yet counted
  const auto b = gen.createGraphic(99);
  // The failed request for 1234 used up number 2, so this graphic is the third.
  EXPECT_EQ(b->gid.rfind("g_3_", 0), 0u);
  // An exception thrown by a creator must not escape; the caller gets a null pointer.
  gen.addCreator(98, []() -> FGraphicPtr { throw std::runtime_error("boom"); });
  EXPECT_FALSE(gen.createGraphic(98));
}

TEST_F(FGraphicTest, TypeNames) {
  EXPECT_EQ(FGraphicType::names().size(), 42u);  // 42 is shared by two names
  EXPECT_EQ(FGraphicType::nameOf(1), "typeTrace");
  EXPECT_EQ(FGraphicType::nameOf(42), "typeNameLabel");
  EXPECT_EQ(FGraphicType::nameOf(45), "typeCapsuleRect");
  EXPECT_EQ(FGraphicType::nameOf(39), "UNKNOWN-39");
  EXPECT_EQ(FGraphicType::typeRulerCompass, 40);
  EXPECT_EQ(FGraphicType::typePentagon, 43);
}

}  // namespace
