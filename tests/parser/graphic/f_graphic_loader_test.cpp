/*
 * Feeds small JSON objects to the trace loader and checks how keys outside the trace's own point
 * list are read, among them the transform, the label start and the canvas size. Bad values fall
 * into two groups that the tests keep apart: some refuse the whole graphic, which gives an empty
 * pointer, and others leave a default in place.
 */
#include "parser/graphic/f_graphic_loader.h"

#include <gtest/gtest.h>

#include <limits>

#include "graphic/f_graphic_trace.h"
#include "parser/graphic/f_graphic_trace_codec.h"
#include "parser/parser_utils.h"
#include "tests/test_support.h"

namespace {

// The common keys, read through the trace codec.
class GraphicLoaderTest : public WbTest {
 protected:
  FGraphicPtr load(const std::string& text) { return loader.load4Remote(Json::parse(text)); }
  FGraphicTraceLoader loader;
};

TEST_F(GraphicLoaderTest, DeleteKeyGivesTheShownFlag) {
  struct Case {
    const char* value;  // nullptr: no key
    bool shown;
  };
  // Of these, just the unquoted integers above zero give true. The largest unsigned 64-bit value
  // is here because it would turn negative if read as a signed one.
  const Case cases[] = {{"1", true},      {"7", true},    {"18446744073709551615", true},
                        {"0", false},     {"-1", false},  {"true", false},
                        {"\"1\"", false}, {"1.0", false}, {"null", false},
                        {nullptr, false}};
  for (const auto& c : cases) {
    const std::string text =
        c.value ? std::string(R"({"id":"g","delete":)") + c.value + "}" : R"({"id":"g"})";
    const auto g = load(text);
    // A value of the wrong type must not refuse the graphic; it counts as false.
    ASSERT_TRUE(g) << text;
    EXPECT_EQ(g->shown, c.shown) << text;
  }
}

TEST_F(GraphicLoaderTest, TransformKey) {
  struct Case {
    const char* transform;
    bool loads;
    std::optional<Matrix4> matrix;
  };
  const Matrix4 scale2 = Matrix4::diagonal3Values(2, 2);
  Matrix4 moved = Matrix4::translationValues(12.5, -3);
  // A list is refused when its first four numbers have determinant 0: [1,2,2,4] gives 1*4 - 2*2 =
  // 0, and [] filled up with zeros gives 0 too. Null or a text leaves the matrix unset instead.
  const Case cases[] = {
      {"null", true, std::nullopt},
      {"\"[1,0,0,1,0,0]\"", true, std::nullopt},  // a text is ignored
      {"[2,0,0,2]", true, scale2},                // missing numbers are 0
      {"[1,0,0,1,12.5,-3]", true, moved},
      {"[1,0,0,1,12.5,-3,99,99]", true, moved},  // beyond six: ignored
      {"[1,\"x\",0,1,0,0]", false, std::nullopt},
      {"[0,0,0,0,0,0]", false, std::nullopt},  // degenerate: would vanish for good
      {"[1,2,2,4,0,0]", false, std::nullopt},
      {"[]", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"id":"g","transform":)") + c.transform + "}";
    const auto g = load(text);
    ASSERT_EQ(bool(g), c.loads) << text;
    if (!g) continue;
    EXPECT_EQ(g->transformMatrix, c.matrix) << text;
  }
  // Peers' runtimes can write infinity where our parser would refuse the text.
  Json inf = Json::parse(R"({"id":"g"})");
  inf["transform"] = {1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0};
  EXPECT_FALSE(loader.load4Remote(inf));
}

TEST_F(GraphicLoaderTest, TransformReachesTheHitGeometry) {
  const auto g = std::dynamic_pointer_cast<FGraphicTrace>(
      load(R"({"id":"g","transform":[1,0,0,1,160,90],"points":[[0.5,0.5]]})"));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->transformedPoints().size(), 1u);
  // The shift is in pixels and the points are fractions: on a board of 1600 by 900, 0.5 + 160/1600
  // and 0.5 + 90/900 both give 0.6.
  EXPECT_NEAR(g->transformedPoints()[0].point.x(), 0.6, 1e-12);
  EXPECT_NEAR(g->transformedPoints()[0].point.y(), 0.6, 1e-12);
}

TEST_F(GraphicLoaderTest, NameLabelStartIsLenient) {
  struct Case {
    const char* fields;
    QPointF start;
  };
  // Each coordinate falls back to -1 on its own, and numbers above 1 are kept.
  const Case cases[] = {
      {R"("nl_p_x":0.25,"nl_p_y":0.5)", {0.25, 0.5}},
      {R"("nl_p_x":2,"nl_p_y":3)", {2, 3}},
      {R"("nl_p_y":0.5)", {-1, 0.5}},
      {R"("nl_p_x":"a","nl_p_y":null)", {-1, -1}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"id":"g",)") + c.fields + "}";
    const auto g = load(text);
    ASSERT_TRUE(g) << text;
    EXPECT_EQ(g->nameLabelStart, c.start) << text;
  }
  Json inf = Json::parse(R"({"id":"g","nl_p_y":0.5})");
  // Infinity costs just this coordinate, while in a transform it refuses the graphic.
  inf["nl_p_x"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(loader.load4Remote(inf)->nameLabelStart, QPointF(-1, 0.5));
}

TEST_F(GraphicLoaderTest, CanvasSizeIsClamped) {
  const auto g = load(R"({"id":"g","curWidth":-5,"curHeight":999999999})");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->curWidth, 0);
  EXPECT_EQ(g->curHeight, ParserUtils::kMaxCanvasSide);
  // One side without the other refuses the graphic, though the tests above load with neither.
  EXPECT_FALSE(load(R"({"id":"g","curHeight":5})"));
  EXPECT_FALSE(load(R"({"id":"g","curWidth":"5","curHeight":5})"));
}

TEST_F(GraphicLoaderTest, NonObjectsGiveNothing) {
  for (const Json& v : {Json(), Json(1), Json("g"), Json::array()})
    EXPECT_FALSE(loader.load4Remote(v));
}

}  // namespace
