#include "model/global_data_manager.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class GlobalDataManagerTest : public WbTest {};

TEST_F(GlobalDataManagerTest, SizeRatio) {
  struct Case {
    int w, h;
    bool infinity;
    double expected;
  } cases[] = {
      {1600, 900, false, 1600.0 / 3840}, {1920, 1080, false, 0.5},  // equal aspect: width rule
      {1920, 800, false, 800.0 / 2160},                             // wider: height rule
      {2000, 900, false, 900.0 / 2160},  {1000, 900, false, 1000.0 / 3840}, {1920, 800, true, 1.0},
  };
  auto& g = GlobalDataManager::instance();
  for (const auto& c : cases) {
    g.setDrawerWidth(c.w);
    g.setDrawerHeight(c.h);
    g.isInfinity = c.infinity;
    EXPECT_DOUBLE_EQ(g.getSizeRadio(), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(GlobalDataManagerTest, EverySetterNotifies) {
  auto& g = GlobalDataManager::instance();
  int calls = 0;
  const int id = g.addListener([&] { ++calls; });
  g.setDrawerWidth(g.getDrawerWidth());  // unchanged still notifies
  g.setDrawerHeight(500);
  EXPECT_EQ(calls, 2);
  g.removeListener(id);
  g.setDrawerHeight(400);
  EXPECT_EQ(calls, 2);
}

TEST_F(GlobalDataManagerTest, InitialValues) {
  auto& g = GlobalDataManager::instance();
  EXPECT_EQ(g.getDrawerWidth(), 1600);
  EXPECT_EQ(g.getDrawerHeight(), 900);
  EXPECT_EQ(g.screenWidth, 3840);
  EXPECT_EQ(g.screenHeight, 2160);
  EXPECT_FALSE(g.userInfo);
  EXPECT_FALSE(g.isInfinity);
}

}  // namespace
