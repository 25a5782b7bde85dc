#include "ui/f_white_board_status_mars.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mars/mars_receive_port.h"
#include "model/global_data_manager.h"
#include "page/f_page_manager.h"
#include "tests/log_capture.h"
#include "tests/ui/host_command_fixture.h"
#include "utils/toast_utils.h"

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
    if (call.method == "laserActiveCallback")
      flags.push_back(call.arguments["message"].get<bool>());
  }
  EXPECT_EQ(flags, (std::vector<bool>{true, false})) << "once per change only";
}

// A history syncRecord as the library lays it out: little-endian addresses and counts.
std::vector<uint8_t> syncRecord(const char* const* texts, int64_t count, const char* status,
                                int64_t fetchType, size_t length = 32) {
  std::vector<uint8_t> bytes(length, 0);
  const auto put = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8 && at + i < length; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, reinterpret_cast<uintptr_t>(texts));
  put(8, static_cast<uint64_t>(count));
  put(16, reinterpret_cast<uintptr_t>(status));
  put(24, static_cast<uint64_t>(fetchType));
  return bytes;
}

class PortHandlerTest : public HostCommandTest {
 protected:
  void deliver(const std::vector<uint8_t>& bytes) {
    FWhiteBoardStatusMars(*state)._handleNativeMessage(
        MessageContentPair::read(bytes.data(), bytes.size()));
  }
};

TEST_F(PortHandlerTest, HistoryRecords) {
  const char* status = R"({"ts":5,"cp":0,"pd":[{"id":"p_history"}]})";
  const char* stroke = "not json";  // skipped with its line, the rest goes on
  const char* const texts[] = {stroke};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool rebuilt;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"31 bytes", syncRecord(nullptr, 0, status, 0, 31), false, "Invalid message length: 31"},
      {"count without texts", syncRecord(nullptr, 2, status, 0), false,
       "Invalid syncContents pointer with count 2"},
      {"fetch type 2", syncRecord(nullptr, 0, status, 2), false, "fetchType: 2"},
      {"40 bytes read as 32", syncRecord(texts, 1, status, 0, 40), true,
       "Error parsing sync content"},
      {"count 0 is an empty history", syncRecord(nullptr, 0, status, 0), true, "count: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = state->fPageManager;
    before->pages.front()->id = "p_local";
    LogCapture log;
    deliver(c.bytes);
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_EQ(state->fPageManager != before, c.rebuilt);
    if (c.rebuilt) {
      EXPECT_EQ(state->activePage()->id, "p_history");
    }
  }
}

TEST_F(PortHandlerTest, EventsByRoleAndCanvas) {
  struct Case {
    const char* name;
    int64_t code;
    FRoleType role;
    bool infinity;
    std::optional<ConnectionStatus> status;
    bool sendsSize;
    const char* callback;
    const char* statusText = "正在处理中...";
  };
  const std::vector<Case> cases = {
      {"47 as owner", 47, FRoleType::owner, false, std::nullopt, true, ""},
      {"47 as participant", 47, FRoleType::participant, false, std::nullopt, false, ""},
      {"0 starts", 0, FRoleType::owner, false, ConnectionStatus::startConnect, false, "",
       "开始链接服务器"},
      {"3 on an infinite canvas", 3, FRoleType::owner, true, ConnectionStatus::disConnected, false,
       ""},
      {"4 fails", 4, FRoleType::owner, false, ConnectionStatus::failed, false, ""},
      {"5 keeps the state", 5, FRoleType::owner, false, std::nullopt, false, "", "获取历史数据..."},
      {"99 closes", 99, FRoleType::participant, false, ConnectionStatus::closed, false,
       "shutdownCompleteCallback"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state->connectionStatus = ConnectionStatus::connected;
    GlobalDataManager::instance().isInfinity = c.infinity;
    GlobalDataManager::instance().userInfo =
        std::make_shared<FUserInfo>("1", c.role, "A", false, "1", "s");
    callbacksAfterDelivery();
    state->statusText.setValue("正在处理中...");
    LogCapture log;
    FWhiteBoardStatusMars(*state).onEvent(c.code);
    EXPECT_EQ(state->connectionStatus, c.status.value_or(ConnectionStatus::connected));
    EXPECT_EQ(state->statusText.value(), c.statusText);
    EXPECT_EQ(log.contains("发送canvas size"), c.sendsSize);
    EXPECT_EQ(log.contains("打印一下 ---> "), c.sendsSize);
    EXPECT_FALSE(ToastUtils::isShown());  // no view here; never on an infinite canvas
    bool called = false;
    for (const auto& call : callbacksAfterDelivery()) called |= call.method == c.callback;
    EXPECT_EQ(called, *c.callback != 0);
  }
}

TEST_F(PortHandlerTest, NothingReachesTheLibraryAfterTheEnd) {
  join();
  ASSERT_NE(state->marsConnection, nullptr);
  EXPECT_TRUE(state->laserPenSender != nullptr);
  run("LeaveWhiteBoard");
  EXPECT_TRUE(state->isMarsConnectionEnded);
  EXPECT_TRUE(state->laserPenSender == nullptr);
  // A second join makes a fresh connection and port after ending the first.
  const auto first = state->marsConnection;
  join();
  join();
  EXPECT_NE(state->marsConnection, first);
  EXPECT_FALSE(state->isMarsConnectionEnded);
}

}  // namespace
