#include "model/wb_bg_type.h"

#include <gtest/gtest.h>

#include "model/color_constants.h"
#include "tests/test_support.h"

namespace {

class ConstantsTest : public WbTest {};

TEST_F(ConstantsTest, BackgroundCodesFromBaseTwo) {
  EXPECT_EQ(WBBgType::grid, 3);
  EXPECT_EQ(WBBgType::emptySecond, 5);
  EXPECT_EQ(WBBgType::tianzige, 6);
  EXPECT_EQ(WBBgType::gridDense, 7);
  EXPECT_EQ(WBBgType::dot, 8);
  EXPECT_EQ(WBBgType::empty, 9);
  EXPECT_EQ(WBBgType::fourLineStaff, 10);
  EXPECT_EQ(WBBgType::coordinateGrid, 11);
  EXPECT_EQ(WBBgType::horizontalStripes, 12);
  EXPECT_EQ(WBBgType::verticalStripes, 13);
  EXPECT_EQ(WBBgType::english, 15);
  EXPECT_EQ(WBBgType::baseIndex, 16);
}

TEST_F(ConstantsTest, Colours) {
  EXPECT_EQ(ColorConstants::colorTypeOne().rgba(), 0xFF000000);
  EXPECT_EQ(ColorConstants::colorTypeSix().rgba(), 0xFF00BF50);
  EXPECT_EQ(DefaultBgColors::LightBgColor().rgba(), 0xFFF1F3F6);
  EXPECT_EQ(DefaultBgColors::DarkBgColor().rgba(), 0xFF565657);
  EXPECT_EQ(DefaultBgColors::DotColor().rgba(), 0x0CE4E7EA);
}

}  // namespace
