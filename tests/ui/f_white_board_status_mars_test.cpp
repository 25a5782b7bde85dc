#include "ui/f_white_board_status_mars.h"

#include <gtest/gtest.h>

#include "tests/ui/host_command_fixture.h"

namespace {

class RemoteLaserTest : public HostCommandTest {
 protected:
  static std::string laser(const char* type, bool active) {
    return std::string(R"({"type":")") + type +
           R"(","position":{"x":0.5,"y":0.25},"timestamp":1000,"is_active":)" +
           (active ? "true" : "false") + R"(,"is_key_point":true})";
  }
};

TEST_F(RemoteLaserTest, TheHostHearsWhenThePeersPointerTurnsOnOrOff) {
  FWhiteBoardStatusMars mars(*state);
  mars.onLaserPen(laser("Enter", true));
  mars.onLaserPen(laser("Move", true));
  EXPECT_TRUE(state->cursorController.visible.value());
  EXPECT_EQ(state->cursorController.position.value(), QPointF(800, 225));
  mars.onLaserPen(laser("Exit", false));
  EXPECT_FALSE(state->cursorController.visible.value());
  mars.onLaserPen(R"({"type":"Move","is_active":"yes"})");
  mars.onLaserPen("not json");

  const auto got = callbacksAfterDelivery();
  std::vector<bool> flags;
  for (const auto& call : got) {
    if (call.method == "laserActiveCallback") flags.push_back(call.arguments["message"].get<bool>());
  }
  EXPECT_EQ(flags, (std::vector<bool>{true, false})) << "once per change only";
}

}  // namespace
