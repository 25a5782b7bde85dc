#include "model/utils.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <optional>

#include "tests/test_support.h"

namespace {

class UtilsTest : public WbTest {};

TEST_F(UtilsTest, GetValueConversions) {
  const Json m = Json::parse(
      R"({"i":5,"d":5.7,"s":"5","b":true,"n":null,"big":1e30,"neg":-2.9,"m":{"x":1},"l":[{"a":1},{"b":2}],"bad":[1]})");
  EXPECT_EQ(Utils::getValue<int>(m, "d", 0), 5);     // real truncated
  EXPECT_EQ(Utils::getValue<int>(m, "neg", 0), -2);  // towards zero
  EXPECT_EQ(Utils::getValue<int>(m, "s", 7), 7);     // text is no number
  EXPECT_EQ(Utils::getValue<int>(m, "big", 7), 7);   // out of range: default, never UB
  EXPECT_EQ(Utils::getValue<int>(m, "missing", 3), 3);
  EXPECT_EQ(Utils::getValue<int>(m, "n", 3), 3);
  EXPECT_DOUBLE_EQ(Utils::getValue<double>(m, "i", 0.0), 5.0);
  EXPECT_EQ(Utils::getValue<std::string>(m, "i", ""), "5");
  EXPECT_EQ(Utils::getValue<std::string>(m, "d", ""), "5.7");
  EXPECT_EQ(Utils::getValue<std::string>(m, "b", ""), "true");
  EXPECT_TRUE(Utils::getValue<bool>(m, "b", false));
  EXPECT_FALSE(Utils::getValue<bool>(m, "i", false));
  EXPECT_EQ(Utils::getValue<Json>(m, "m", Json::object())["x"], 1);
  EXPECT_EQ(Utils::getValue<std::vector<Json>>(m, "l", {}).size(), 2u);
  EXPECT_TRUE(Utils::getValue<std::vector<Json>>(m, "bad", {}).empty());
  EXPECT_EQ(Utils::getValue<int>(nullptr, "i", 9), 9);
  // Reals at the very edge of the integer range: 2^63 and 2^31 do not fit.
  const Json edge =
      Json::parse(R"({"p63":9223372036854775808.0,"p31":2147483648.0,"m31":-2147483648.0})");
  EXPECT_EQ(Utils::getValue<int64_t>(edge, "p63", 1), 1);
  EXPECT_EQ(Utils::getValue<int>(edge, "p31", 1), 1);
  EXPECT_EQ(Utils::getValue<int>(edge, "m31", 1), std::numeric_limits<int>::min());
}

// The host's tool colours.
TEST_F(UtilsTest, HostColourTexts) {
  struct Case {
    std::string text;
    std::optional<QRgb> argb;
  };
  const std::vector<Case> cases = {
      {"F00", 0xFFFF0000},        {"#f0a", 0xFFFF00AA},      {"#00BF50", 0xFF00BF50},
      {"00bf50", 0xFF00BF50},     {"#80FF0000", 0x80FF0000}, {"80ff0000", 0x80FF0000},
      {"", std::nullopt},         {"#", std::nullopt},       {"red", std::nullopt},
      {"#FFFF", std::nullopt},    {"##F00", std::nullopt},   {"#GG0000", std::nullopt},
      {"0xFF0000", std::nullopt}, {" F00", std::nullopt},    {"#FF00000", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto color = Utils::colorOfHostText(c.text);
    ASSERT_EQ(color.has_value(), c.argb.has_value()) << c.text;
    if (color) {
      EXPECT_EQ(color->rgba(), *c.argb) << c.text;
    }
  }
}

TEST_F(UtilsTest, JsonTextKeepsRealsAndOrder) {
  Json m = Json::object();
  m["z"] = 14.0;
  m["a"] = 14;
  m["c"] = Utils::colorToHex(QColor(255, 0, 0, 128));
  m["l"] = Json::array({0.5, true, nullptr});
  EXPECT_EQ(Utils::convertComplexMapToJson(m),
            R"({"z":14.0,"a":14,"c":"#FF0000","l":[0.5,true,null]})");
  // Invalid UTF-8 never throws.
  Json bad = Json::object();
  bad["t"] = std::string("\xff");
  EXPECT_NO_THROW(Utils::convertComplexMapToJson(bad));
}

TEST_F(UtilsTest, DoubleText) {
  EXPECT_EQ(Utils::doubleToString(1700000000.0), "1700000000.0");
  EXPECT_EQ(Utils::doubleToString(1700000000.123), "1700000000.123");
  EXPECT_EQ(Utils::doubleToString(0.1), "0.1");
}

TEST_F(UtilsTest, HexColours) {
  struct Case {
    const char* text;
    std::optional<QRgb> argb;
  } cases[] = {{"#00BF50", 0xFF00BF50},    {"00bf50", 0xFF00BF50},    {"#0CE4E7EA", 0x0CE4E7EA},
               {"0xFF112233", 0xFF112233}, {"#GG0000", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto col = Utils::hexToColor(c.text);
    ASSERT_EQ(col.has_value(), c.argb.has_value());
    if (col) {
      EXPECT_EQ(col->rgba(), *c.argb);
    }
  }
  EXPECT_EQ(Utils::colorToHex8(QColor::fromRgba(0x0CE4E7EA)), "#0CE4E7EA");
}

TEST_F(UtilsTest, DistanceScalesNormalisedPoints) {
  EXPECT_DOUBLE_EQ(Utils::distanceOf({0, 0}, {1, 1}), std::hypot(1600.0, 900.0));
  EXPECT_DOUBLE_EQ(Utils::distanceOf({0, 0}, {3, 4}), 5.0);
}

TEST_F(UtilsTest, TimeStampIsEpochMilliseconds) {
  const auto ts = Utils::getCurrentTS();
  EXPECT_GT(ts, 1'600'000'000'000);
  EXPECT_LT(ts, 5'000'000'000'000);
}

}  // namespace
