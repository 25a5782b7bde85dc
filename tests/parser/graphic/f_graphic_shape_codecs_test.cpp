/*
 * Checks the savers and loaders of the line, arrow, circle, capsule and polygon shapes, which are
 * looked up by type number in the page saver and page loader. Saving is compared as exact text, so
 * both the keys and their order are fixed. Loading is checked first for whether a graphic comes
 * back at all, then for the geometry it holds, because some short or odd inputs load with default
 * points instead of being refused.
 */
#include "parser/graphic/f_graphic_shape_codecs.h"

#include <gtest/gtest.h>

#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_triangle.h"
#include "parser/page/f_page_loader.h"
#include "parser/page/f_page_saver.h"
#include "parser/parser_utils.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

class ShapeCodecsTest : public WbTest {
 protected:
  // The comma is added just when there are fields, since a trailing comma would not parse. The
  // result has the base type, so tests that read a shape's own fields must cast it.
  FGraphicPtr load(int type, const std::string& fields) {
    const std::string text =
        std::string(R"({"id":"g")") + (fields.empty() ? "" : ",") + fields + "}";
    return loaders.getGraphicLoader(type)->load4Remote(Json::parse(text));
  }
  // Writes the id into the caller's graphic before saving. A saver that gives nothing yields
  // "none", which matches no expected text and so shows up as a plain mismatch.
  std::string save(FGraphic& g) {
    g.gid = "g";
    const auto json = savers.getGraphicSaver(g.getType())->save4Remote(g);
    if (!json) return "none";
    // Only the typed keys, after the common ones.
    Json typed = Json::object();
    bool past = false;
    // Relies on Json keeping keys in the order they were written and on "curHeight" being the last
    // common key. The flag is set after the copy, so "curHeight" itself stays out of the result.
    for (auto it = json->begin(); it != json->end(); ++it) {
      if (past) typed[it.key()] = it.value();
      if (it.key() == "curHeight") past = true;
    }
    return typed.dump();
  }
  FSimplePageLoader loaders;
  FSimplePageSaver savers;
};

TEST_F(ShapeCodecsTest, TypedKeysInTheirOrder) {
  FGraphicLine line;
  line.setStrokeColor(QColor(1, 2, 3));
  line.setStrokeSize(4);
  line.points = {QPointF(0.1, 0.2), QPointF(0.3, 0.4)};
  FGraphicArrowLine arrow;
  // Just the start is set, so the end is expected at its default of [0.0,0.0].
  arrow.setPathPoint(0, QPointF(0.5, 0.5));
  arrow.lineType = LineType::HOLLOW_DOUBLE;
  FGraphicCircle circle;
  // The radius comes first, then the centre: 0.25 is saved as "cr", 0.5 as "cx" and 0.75 as "cy".
  circle.setCircle(0.25, 0.5, 0.75);
  circle.setShapeType(2);
  FGraphicCapsule capsule;
  capsule.setCapsuleRect(QRectF(QPointF(0.1, 0.2), QPointF(0.3, 0.4)));
  FGraphicHexagon hexagon;
  FGraphicTriangle triangle;
  triangle.setTrianglePoint({0, 0}, {1, 0}, {0, 1});
  FGraphicQuadrilateral quad;
  FGraphicPentagon pentagon;
  pentagon.setShapeType(1);
  struct Case {
    FGraphic* graphic;
    const char* typed;
  };
  // For the line and the arrow "pt" holds the graphic's type number, 9 and 13, while for the
  // closed shapes it holds the fill code given to setShapeType. A stroke size that was never set
  // is written as -1.0. The capsule's two corners become four, going round from (0.1,0.2) by way
  // of (0.3,0.2).
  const Case cases[] = {
      {&line, R"({"pc":"#010203","ps":4.0,"pps":[0.1,0.2],"ppe":[0.3,0.4],"pt":9})"},
      {&arrow, R"({"pc":"#000000","ps":-1.0,"pps":[0.5,0.5],"ppe":[0.0,0.0],"pt":13,"plt":4})"},
      {&circle, R"({"cx":0.5,"cy":0.75,"pc":"#000000","ps":-1.0,"cr":0.25,"pt":2})"},
      {&capsule,
       R"({"pc":"#000000","ps":-1.0,"rect":[[0.1,0.2],[0.3,0.2],[0.3,0.4],[0.1,0.4]],"pt":0})"},
      {&hexagon,
       R"({"pc":"#000000","ps":-1.0,"pp":[[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0]],"pt":0})"},
      {&triangle, R"({"ps":-1.0,"pc":"#000000","pp":[[0.0,0.0],[1.0,0.0],[0.0,1.0]],"pt":0})"},
      {&quad,
       R"({"ps":-1.0,"pc":"#000000","rect":[[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0]],"pt":0})"},
      {&pentagon,
       R"({"ps":-1.0,"pc":"#000000","pp":[[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0],[0.0,0.0]],"pt":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(save(*c.graphic), c.typed) << c.graphic->getType();
}

TEST_F(ShapeCodecsTest, PointCountRules) {
  struct Case {
    const char* name;
    int type;
    const char* fields;
    bool loads;
  };
  // Count rules differ by shape. A quadrilateral needs exactly four points and a triangle at least
  // three. A hexagon reads its points when there are six and otherwise keeps its defaults, so the
  // five letters of "abcde" load, while "abcdef" has the right length but its letters are not
  // points. In the "pt" cases the rest of the input is valid, so the refusal comes from the code
  // alone: 3 is unknown and 1.0 is not an integer.
  const Case cases[] = {
      {"quad four", 16, R"("rect":[[0,0],[1,0],[1,1],[0,1]])", true},
      {"quad three", 16, R"("rect":[[0,0],[1,0],[1,1]])", false},
      {"quad five", 16, R"("rect":[[0,0],[1,0],[1,1],[0,1],[0,0]])", false},
      {"quad none", 16, "", false},
      {"pentagon five", 43, R"("pp":[[0,0],[1,0],[1,1],[0,1],[0.5,2]])", true},
      {"pentagon four", 43, R"("pp":[[0,0],[1,0],[1,1],[0,1]])", false},
      {"pentagon none", 43, "", false},
      {"triangle four", 14, R"("pp":[[0,0],[1,0],[1,1],[0,1]])", true},
      {"triangle three", 14, R"("pp":[[0,0],[1,0],[1,1]])", true},
      {"triangle two", 14, R"("pp":[[0,0],[1,0]])", false},
      {"triangle none", 14, "", false},
      {"triangle point not a list", 14, R"("pp":[[0,0],[1,0],5])", false},
      {"triangle point text", 14, R"("pp":[[0,0],[1,0],[1,"a"]])", false},
      {"hexagon five", 15, R"("pp":[[0,0],[1,0],[1,1],[0,1],[0,2]])", true},
      {"hexagon null", 15, R"("pp":null)", false},
      {"hexagon number", 15, R"("pp":6)", false},
      {"hexagon six letters", 15, R"("pp":"abcdef")", false},
      {"hexagon five letters", 15, R"("pp":"abcde")", true},
      {"hexagon six bad", 15, R"("pp":[[0,0],[1,0],[1,1],[0,1],[0,2],"x"])", false},
      {"capsule two", 45, R"("rect":[[0,0],[1,1]])", true},
      {"capsule not a list", 45, R"("rect":5)", false},
      {"circle pc number", 12, R"("pc":123456)", false},
      {"line pc number", 9, R"("pc":123456)", true},
      {"closed pt 3", 12, R"("pt":3)", false},
      {"closed pt real", 16, R"("pt":1.0,"rect":[[0,0],[1,0],[1,1],[0,1]])", false},
      {"arrow plt real", 13, R"("plt":3.0)", false},
      {"ps not a number", 9, R"("ps":"wide")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(load(c.type, c.fields)), c.loads) << c.name;
}

TEST_F(ShapeCodecsTest, UnknownFillCodeNamesItself) {
  // Must exist before the load, or the message would be logged before the capture starts.
  LogCapture log;
  EXPECT_FALSE(load(12, R"("pt":3)"));
  EXPECT_TRUE(log.contains("Unknown TransparencyType value: 3"));
}

TEST_F(ShapeCodecsTest, GeometryReads) {
  auto hex = std::dynamic_pointer_cast<FGraphicHexagon>(
      load(15, R"("pp":[[0,0],[1,0],[1,1],[0,1],[0,2]])"));
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->points, std::vector<QPointF>(6, QPointF(0, 0)));  // five: the default vertices

  // Corners in either order span the same rectangle.
  for (const char* rect : {R"("rect":[[0.1,0.2],[0.3,0.2],[0.3,0.4],[0.1,0.4]])",
                           R"("rect":[[0.3,0.4],[0.1,0.4],[0.1,0.2],[0.3,0.2]])"}) {
    auto capsule = std::dynamic_pointer_cast<FGraphicCapsule>(load(45, rect));
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->rect, QRectF(QPointF(0.1, 0.2), QPointF(0.3, 0.4))) << rect;
  }
  // Two opposite corners are not taken as a rectangle: the capsule loads, but with a null one.
  auto empty = std::dynamic_pointer_cast<FGraphicCapsule>(load(45, R"("rect":[[0,0],[1,1]])"));
  EXPECT_TRUE(empty->rect.isNull());

  auto tri =
      std::dynamic_pointer_cast<FGraphicTriangle>(load(14, R"("pp":[[0,0],[1,0],[1,1],[0,1]])"));
  // The fourth point, (0,1), is dropped.
  EXPECT_EQ(tri->points, (std::vector<QPointF>{{0, 0}, {1, 0}, {1, 1}}));

  auto line = std::dynamic_pointer_cast<FGraphicLine>(load(9, R"("pps":[0.25],"ppe":[0.5,0.75])"));
  EXPECT_EQ(line->points[0], QPointF(0, 0));  // too short: default start
  EXPECT_EQ(line->points[1], QPointF(0.5, 0.75));
  // Loading must fill the transformed points as well; with no transform they equal the plain ones.
  EXPECT_EQ(line->transformedPoints[1], QPointF(0.5, 0.75));

  auto circle = std::dynamic_pointer_cast<FGraphicCircle>(load(12, R"("cx":0.5,"cy":0.5)"));
  EXPECT_EQ(circle->radius, 0);  // no "cr": default centre and radius
  EXPECT_EQ(circle->getCenter(), QPointF(0, 0));
  // Numbers written as text are accepted here, for the centre as well as the radius.
  circle = std::dynamic_pointer_cast<FGraphicCircle>(
      load(12, R"("cx":0.5,"cy":"0.25","cr":"0.1","pt":2)"));
  EXPECT_DOUBLE_EQ(circle->radius, 0.1);
  EXPECT_EQ(circle->getCenter(), QPointF(0.5, 0.25));
  EXPECT_EQ(circle->shapeType, FShapeTransparentType::solid);

  struct ArrowCase {
    const char* plt;
    LineType kind;
  };
  // A line kind of 13 still loads and gives the plain LINE, whereas an unknown "pt" refuses a
  // circle.
  for (const auto& c :
       {ArrowCase{"3", LineType::HOLLOW_SINGLE}, ArrowCase{"\"3\"", LineType::HOLLOW_SINGLE},
        ArrowCase{"13", LineType::LINE}}) {
    auto arrow =
        std::dynamic_pointer_cast<FGraphicArrowLine>(load(13, std::string(R"("plt":)") + c.plt));
    ASSERT_TRUE(arrow) << c.plt;
    EXPECT_EQ(arrow->lineType, c.kind) << c.plt;
  }
}

TEST_F(ShapeCodecsTest, SizesAreClampedAndAlphaIsNotRestored) {
  auto line = std::dynamic_pointer_cast<FGraphicLine>(load(9, R"("ps":1e9,"props":{"alpha":7})"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->baseStrokeSize, ParserUtils::kMaxStrokeSize);
  // The 7 inside "props" has no effect on the loaded line.
  EXPECT_EQ(line->alpha, 255);
}

}  // namespace
