/*
 * Pins down how ParserUtils reads and writes colours, matrices, pen points, numbers given as text,
 * and lists. Several tests run a table of inputs against exact values or JSON text, so a change in
 * rounding, padding or digit limits shows at once. Malformed colours, numbers and overlong lists
 * must throw FormatError, while a matrix list that is too short gives std::out_of_range. The tests
 * do not depend on one another.
 */
#include "parser/parser_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "parser/format_error.h"
#include "tests/test_support.h"

namespace {

class ParserUtilsTest : public WbTest {};

TEST_F(ParserUtilsTest, ColourTexts) {
  struct Case {
    const char* text;
    std::optional<QRgb> argb;  // empty: a format error
  };
  // Six digits are made opaque, but shorter texts are not padded: "#fff" is the number 0x00000FFF,
  // with alpha zero, and not white. The prefixes # and 0x may be repeated, yet a capital 0X is an
  // error. Seventeen digits exceed 64 bits and fail.
  const Case cases[] = {
      {"#1A2B3C", 0xFF1A2B3C},     {"1A2B3C", 0xFF1A2B3C},  {"0x1A2B3C", 0xFF1A2B3C},
      {"#801A2B3C", 0x801A2B3C},   {"#fff", 0x00000FFF},    {"#1a2b3c", 0xFF1A2B3C},
      {"#FFFF0000", 0xFFFF0000},   {"#FF0000", 0xFFFF0000}, {"0x0x#12", 0x00000012},
      {"#123456789A", 0x3456789A},  // beyond eight digits: the low 32 bits
      {"", std::nullopt},          {"0X12", std::nullopt},  {"#GG0000", std::nullopt},
      {"#", std::nullopt},         {"-1", std::nullopt},    {"#12345678901234567", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.argb) {
      EXPECT_EQ(ParserUtils::hexStringToColor(c.text).rgba(), *c.argb);
    } else {
      EXPECT_THROW(ParserUtils::hexStringToColor(c.text, "pc"), FormatError);
    }
  }
}

TEST_F(ParserUtilsTest, ColourWriterWithAndWithoutAlpha) {
  const QColor red(255, 0, 0);
  EXPECT_EQ(ParserUtils::colorToString(red, true), "#FFFF0000");
  EXPECT_EQ(ParserUtils::colorToString(red, false), "#FF0000");
  // fromRgba keeps the alpha 0A, which the QColor(QRgb) constructor would ignore. Alpha is written
  // first.
  EXPECT_EQ(ParserUtils::colorToString(QColor::fromRgba(0x0A0B0C0D), true), "#0A0B0C0D");
  EXPECT_EQ(ParserUtils::hexStringToColor("#FFFF0000"), red);
  EXPECT_EQ(ParserUtils::hexStringToColor("#FF0000"), red);
}

TEST_F(ParserUtilsTest, FormatErrorNamesTheKey) {
  try {
    ParserUtils::hexStringToColor("nope", "g_color");
    // Without the FAIL that follows, a call that throws nothing would skip the catch block and
    // pass.
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.key(), "g_color");
  }
}

TEST_F(ParserUtilsTest, MatrixToSixNumbersAndBack) {
  EXPECT_EQ(ParserUtils::matrixToFloatArray(Matrix4::identity()).dump(),
            "[1.0,0.0,0.0,1.0,0.0,0.0]");
  const Matrix4 t = Matrix4::translationValues(12.5, -3);
  const Json six = ParserUtils::matrixToFloatArray(t);
  EXPECT_EQ(six.dump(), "[1.0,0.0,0.0,1.0,12.5,-3.0]");
  // Exact equality holds because 12.5 and -3 lose nothing when cut to twelve decimals.
  EXPECT_EQ(ParserUtils::floatArray2Matrix(six.get<std::vector<double>>()), t);
  // Twelve decimals, cut toward zero.
  Matrix4 r = Matrix4::rotationZ(0.5);
  const Json cut = ParserUtils::matrixToFloatArray(r);
  EXPECT_DOUBLE_EQ(cut[0].get<double>(), std::trunc(std::cos(0.5) * 1e12) / 1e12);
  EXPECT_THROW(ParserUtils::floatArray2Matrix({1, 0, 0, 1, 0}), std::out_of_range);
}

TEST_F(ParserUtilsTest, UsableMatrices) {
  struct Case {
    std::vector<double> six;
    bool usable;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A small scale such as 0.01 is still usable. The matrix 1, 2, 2, 4 is not, as its determinant
  // is 1 x 4 - 2 x 2 = 0. With 1e200 each entry is finite, but the determinant, 1e400, overflows a
  // double.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, true},
      {{2, 0, 0, 2, 5, 5}, true},
      {{0.01, 0, 0, 0.01, 0, 0}, true},
      {{0, 0, 0, 0, 0, 0}, false},
      {{1, 2, 2, 4, 0, 0}, false},
      {{1, 0, 0, 1, inf, 0}, false},
      {{std::nan(""), 0, 0, 1, 0, 0}, false},
      {{1e200, 0, 0, 1e200, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParserUtils::isUsableMatrix(ParserUtils::floatArray2Matrix(c.six)), c.usable)
        << Json(c.six).dump();
}

TEST_F(ParserUtilsTest, PenPointsAreCutToFourDecimals) {
  struct Case {
    PenPoint point;
    const char* json;
  };
  // Digits are cut, not rounded: -0.98765 gives -0.9876. A third value of 0.0 is left out, just as
  // if none had been given.
  const Case cases[] = {
      {PenPoint(0, {0.12345678, -0.12345678}), "[0.1234,-0.1234]"},
      {PenPoint(0, {0.12345678, -0.12345678}, 0.0), "[0.1234,-0.1234]"},
      {PenPoint(0, {0.12345678, -0.12345678}, 0.75), "[0.1234,-0.1234,0.75]"},
      {PenPoint(0, {0.0003, 0.5}), "[0.0002,0.5]"},  // 0.0003 x 10000 is 2.9999999999999996
      {PenPoint(0, {0.123456789, -0.98765}), "[0.1234,-0.9876]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParserUtils::penPoint2FloatArray({c.point})[0].dump(), c.json);
  EXPECT_EQ(ParserUtils::penPoint2FloatArray({}).dump(), "[]");
}

TEST_F(ParserUtilsTest, NumbersFromText) {
  EXPECT_DOUBLE_EQ(ParserUtils::realFromText(Json("0.1"), "cr"), 0.1);
  EXPECT_DOUBLE_EQ(ParserUtils::realFromText(Json(3), "ps"), 3.0);
  EXPECT_DOUBLE_EQ(ParserUtils::realFromText(Json(" 2.5 "), "ps"), 2.5);
  // The last entry looks like a number but is too large for a double, so it is refused like "inf".
  for (const Json& bad :
       {Json("x"), Json(""), Json(true), Json(), Json("inf"), Json("nan"), Json("1e999")})
    EXPECT_THROW(ParserUtils::realFromText(bad, "ps"), FormatError) << bad.dump();
  EXPECT_EQ(ParserUtils::intFromText(Json("3"), "plt"), 3);
  EXPECT_EQ(ParserUtils::intFromText(Json(3), "plt"), 3);
  // A whole value is not enough: 3.0 is stored as a floating-point number and is refused, although
  // 3 and "3" pass.
  EXPECT_THROW(ParserUtils::intFromText(Json(3.0), "plt"), FormatError);
  EXPECT_THROW(ParserUtils::intFromText(Json("3.5"), "plt"), FormatError);
  EXPECT_THROW(ParserUtils::requireInt(Json(2.0), "pt"), FormatError);
  EXPECT_THROW(ParserUtils::requireInt(Json(1e12), "pt"), FormatError);
  // An integer by type, but 2^40 does not fit 32 bits.
  EXPECT_THROW(ParserUtils::requireInt(Json(int64_t(1) << 40), "pt"), FormatError);
}

TEST_F(ParserUtilsTest, ListsAreCapped) {
  Json big = Json::array();
  // The <= makes the list one item longer than the cap. Erasing the last item leaves exactly
  // kMaxListItems, which is still accepted.
  for (size_t i = 0; i <= ParserUtils::kMaxListItems; ++i) big.push_back(0);
  EXPECT_THROW(ParserUtils::requireList(big, "points"), FormatError);
  big.erase(big.size() - 1);
  EXPECT_NO_THROW(ParserUtils::requireList(big, "points"));
}

}  // namespace
