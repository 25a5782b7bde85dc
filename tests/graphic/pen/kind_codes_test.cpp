/*
 * Pins how stored pen, line and fill codes turn into the typed kinds, and what unknown input
 * gives. Pen and line codes fall back to a default kind, while the transparency type throws. Each
 * test converts through the static factories and compares the result, its numeric code or its text
 * form.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"
#include "graphic/pen/pen_type.h"
#include "tests/test_support.h"

namespace {

class KindCodesTest : public WbTest {};

TEST_F(KindCodesTest, PenTypeCodesStartAtOneAndFallBackToFountain) {
  struct Case {
    // Both 0 and 1 give FUNTAINPEN, and so do codes past 4 and below zero, so a bad code still
    // yields a usable pen.
    long long code;
    PenType::Value want;
  } cases[] = {{0, PenType::FUNTAINPEN},  {1, PenType::FUNTAINPEN},
               {2, PenType::NORMALPEN},   {3, PenType::FOUNTAINPEN_WITHSPEED},
               {4, PenType::PRESSURES},   {5, PenType::FUNTAINPEN},
               {-1, PenType::FUNTAINPEN}, {1LL << 40, PenType::FUNTAINPEN}};
  for (const auto& c : cases) EXPECT_EQ(PenType::fromInt(c.code), c.want) << c.code;
  EXPECT_EQ(PenType(PenType::PRESSURES).pt(), 4);
  EXPECT_EQ(PenType(PenType::NORMALPEN).toString(), "PenType.NORMALPEN");
}

TEST_F(KindCodesTest, LineTypeCodesFollowDeclarationOrder) {
  for (int code = 0; code < LineType::kCount; ++code)
    EXPECT_EQ(LineType::fromInt(code).plt(), code);
  // 12 is still a kind of its own; 13 is past the end and becomes LINE.
  EXPECT_EQ(LineType::fromInt(12), LineType::PENTAGON);
  EXPECT_EQ(LineType::fromInt(13), LineType::LINE);
  EXPECT_EQ(LineType::fromInt(-3), LineType::LINE);
  EXPECT_EQ(LineType(LineType::HOLLOW_DOUBLE).toString(), "LineType.HOLLOW_DOUBLE");
}

TEST_F(KindCodesTest, LineTypeFromObject) {
  struct Case {
    Json value;
    LineType::Value want;
  } cases[] = {
      {Json(7), LineType::RHOMBUS},         {Json("7"), LineType::RHOMBUS},
      {Json("RHOMBUS"), LineType::RHOMBUS}, {Json("rhombus"), LineType::LINE},
      {Json("99"), LineType::LINE},         {Json(8u), LineType::HEXAGON},
      {Json(1ULL << 63), LineType::LINE},   {Json(2.0), LineType::LINE},
      {Json(true), LineType::LINE},         {Json(), LineType::LINE},
      {Json::array({1}), LineType::LINE},
  };
  for (const auto& c : cases) EXPECT_EQ(LineType::fromObject(c.value), c.want) << c.value.dump();
  EXPECT_EQ(LineType::fromObject(LineType(LineType::CIRCLE)), LineType::CIRCLE);
}

TEST_F(KindCodesTest, TransparentTypeRejectsUnknownCodes) {
  EXPECT_EQ(FShapeTransparentType::fromInt(0), FShapeTransparentType::fullyTransparent);
  EXPECT_EQ(FShapeTransparentType::fromInt(1), FShapeTransparentType::semiTransparent);
  EXPECT_EQ(FShapeTransparentType::fromInt(2).value(), 2);
  EXPECT_EQ(FShapeTransparentType(FShapeTransparentType::solid).toString(),
            "FShapeTransparentType.solid");
  for (long long code : {3LL, -1LL}) {
    try {
      FShapeTransparentType::fromInt(code);
      // Reached only if fromInt returned; without it a missing throw would pass silently.
      ADD_FAILURE() << "no error for " << code;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown TransparencyType value: " + std::to_string(code));
    }
  }
}

}  // namespace
