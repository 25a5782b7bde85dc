#include "ui/f_white_board_status_toolbar.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class ToolWordsTest : public WbTest {};

TEST_F(ToolWordsTest, ColourTexts) {
  struct Case {
    std::string text;
    std::optional<QRgb> argb;
  };
  const std::vector<Case> cases = {
      {"F00", 0xFFFF0000},       {"#f0a", 0xFFFF00AA},     {"#00BF50", 0xFF00BF50},
      {"00bf50", 0xFF00BF50},    {"#80FF0000", 0x80FF0000}, {"80ff0000", 0x80FF0000},
      {"", std::nullopt},        {"#", std::nullopt},      {"red", std::nullopt},
      {"#FFFF", std::nullopt},   {"##F00", std::nullopt},  {"#GG0000", std::nullopt},
      {"0xFF0000", std::nullopt}, {" F00", std::nullopt},  {"#FF00000", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto color = FWhiteBoardStatusToolbar::colorOfText(c.text);
    ASSERT_EQ(color.has_value(), c.argb.has_value()) << c.text;
    if (color) {
      EXPECT_EQ(color->rgba(), *c.argb) << c.text;
    }
  }
}

TEST_F(ToolWordsTest, SizeWords) {
  const std::vector<std::tuple<std::string, std::optional<int>, std::optional<int>>> cases = {
      {"s", 2, 20}, {"sm", 3, 24}, {"m", 4, 28}, {"ml", 5, std::nullopt}, {"l", 6, 32},
      {"", std::nullopt, std::nullopt}, {"xl", std::nullopt, std::nullopt},
      {"M", std::nullopt, std::nullopt},
  };
  for (const auto& [word, stroke, text] : cases) {
    EXPECT_EQ(FWhiteBoardStatusToolbar::strokeSizeOfWord(word), stroke) << word;
    EXPECT_EQ(FWhiteBoardStatusToolbar::textSizeOfWord(word), text) << word;
  }
}

TEST_F(ToolWordsTest, ShapeStyleAndBrushWords) {
  const std::vector<std::pair<std::string, LineType::Value>> shapes = {
      {"line", LineType::LINE},          {"solidArrow", LineType::SOLID_SINGLE},
      {"solidDArrow", LineType::SOLID_DOUBLE}, {"hollowArrow", LineType::HOLLOW_SINGLE},
      {"hollowDArrow", LineType::HOLLOW_DOUBLE}, {"parallelogram", LineType::PARALLELOGRAM},
      {"capsule", LineType::CAPSULE},    {"rhombus", LineType::RHOMBUS},
      {"hexagon", LineType::HEXAGON},    {"circle", LineType::CIRCLE},
      {"triangle", LineType::TRIANGLE},  {"rect", LineType::RECT},
      {"pentagon", LineType::PENTAGON},
  };
  for (const auto& [word, type] : shapes) {
    const auto got = FWhiteBoardStatusToolbar::lineTypeOfWord(word);
    ASSERT_TRUE(got.has_value()) << word;
    EXPECT_EQ(LineType::Value(*got), type) << word;
  }
  EXPECT_FALSE(FWhiteBoardStatusToolbar::lineTypeOfWord("square").has_value());
  EXPECT_FALSE(FWhiteBoardStatusToolbar::lineTypeOfWord("").has_value());

  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("fill"), FShapeTransparentType::solid);
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("translucent"), FShapeTransparentType::semiTransparent);
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord("solid"), FShapeTransparentType::fullyTransparent);
  EXPECT_EQ(FWhiteBoardStatusToolbar::fillOfWord(""), FShapeTransparentType::fullyTransparent);

  EXPECT_EQ(FWhiteBoardStatusToolbar::penTypeOfWord("normal"), std::optional<PenType>(PenType::NORMALPEN));
  EXPECT_EQ(FWhiteBoardStatusToolbar::penTypeOfWord("pressure"), std::optional<PenType>(PenType::PRESSURES));
  EXPECT_FALSE(FWhiteBoardStatusToolbar::penTypeOfWord("fountain").has_value());
}

}  // namespace
