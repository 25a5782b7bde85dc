/*
 * Checks that cloning a pen point fills in a missing pressure and resets the tool type, and that
 * the text form shows these fields.
 */
#include "graphic/pen/pen_point.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class PenPointTest : public WbTest {};

TEST_F(PenPointTest, CloneAlwaysCarriesPressureAndToolOne) {
  // Pressure is absent and the tool type is 7, so the clone's 1.0 and 1 below cannot be mere
  // copies.
  const PenPoint noPressure(42, QPointF(0.25, 0.5), std::nullopt, 7);
  const PenPoint c = noPressure.clone();
  EXPECT_EQ(c.eventTime, 42);
  EXPECT_EQ(c.point, QPointF(0.25, 0.5));
  ASSERT_TRUE(c.pressure.has_value());
  EXPECT_DOUBLE_EQ(*c.pressure, 1.0);
  EXPECT_EQ(c.toolType, 1);

  const PenPoint withPressure(5, QPointF(1, 2), 0.3);
  EXPECT_DOUBLE_EQ(*withPressure.clone().pressure, 0.3);
}

TEST_F(PenPointTest, TextFormNamesEveryField) {
  const PenPoint p(10, QPointF(0.5, 0.25), std::nullopt);
  EXPECT_EQ(p.toString(), "PenPoint{point=(0.5, 0.25), eventTime=10, pressure=null, toolType=1}");
  EXPECT_EQ(p.clone().toString(),
            "PenPoint{point=(0.5, 0.25), eventTime=10, pressure=1, toolType=1}");
}

}  // namespace
