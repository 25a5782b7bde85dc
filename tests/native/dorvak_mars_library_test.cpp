#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/native/recording_port.h"

namespace {

// The built library, reached only through its C exports, as the board reaches it.
class DorvakMarsLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(WB_MARS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  // The library stays loaded, as the board keeps it.

  template <typename F>
  F fn(const char* name) {
    void* symbol = dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F>(symbol);
  }

  // Joins a fresh embedded session of its own unless one is named.
  int32_t join(RecordingPort& port, const std::string& sessionId, const char* host = "") {
    fn<void (*)(const void*)>("setMarsPortApi")(RecordingPort::api());
    fn<void (*)(int64_t)>("registerMarsReplyPort")(port.id());
    fn<void (*)(const char*, const char*, int32_t, const char*, const char*, const char*)>(
        "setInfoModel")("王小明", "1001", 0, sessionId.c_str(), "1001", host);
    fn<void (*)(int32_t, int32_t)>("setMoreInfo")(200, 0);
    return fn<int32_t (*)()>("startMarsConnection")();
  }
  void send(const char* exportName, const char* json) {
    fn<void (*)(const char*)>(exportName)(json);
  }
  void end() { fn<void (*)()>("endMarsConnection")(); }

  static std::string uniqueSession() {
    static std::atomic<int> n{0};
    return "embedded-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
  }

  void* handle_ = nullptr;
};

TEST_F(DorvakMarsLibraryTest, ExportsEveryFunctionTheBoardLooksUp) {
  for (const char* name :
       {"setInfoModel", "setMoreInfo", "startMarsConnection", "changeScreenSource",
        "leaveWhiteboard", "closeWhiteboard", "endMarsConnection", "setActionContentObserver",
        "registerMarsReplyPort", "setMarsPortApi", "onForeground", "onNetworkChange",
        "makesureLonglinkConnected", "sendAction4RemoteAsync", "sendWBStatus4RemoteAsync",
        "sendWBCanvasSizeAsync", "sendLaserPenAsync"})
    EXPECT_NE(dlsym(handle_, name), nullptr) << name;
}

TEST_F(DorvakMarsLibraryTest, EmbeddedSessionStartsWithItsEventsAndAnEmptyHistory) {
  RecordingPort port;
  ASSERT_EQ(join(port, uniqueSession()), 0);
  ASSERT_TRUE(port.waitForEvent(DORVAK_EVENT_DATA_DEALT));
  const auto posts = port.posts();
  EXPECT_EQ(RecordingPort::trace(posts), (std::vector<std::string>{"0", "1", "2", "5", "h0", "7"}));
  const auto history = RecordingPort::histories(posts, 0).at(0);
  EXPECT_EQ(history.length, 32u);
  EXPECT_TRUE(history.nullContents);
  EXPECT_TRUE(history.actions.empty());
  EXPECT_FALSE(history.status.has_value());
  end();
  ASSERT_TRUE(port.waitForEvent(DORVAK_EVENT_CLOSED));
  EXPECT_EQ(RecordingPort::countEvents(port.posts(), DORVAK_EVENT_CLOSED), 1u);
}

TEST_F(DorvakMarsLibraryTest, JoiningAgainInTheSameProcessGivesTheHistoryBackByteForByte) {
  const std::string session = uniqueSession();
  const std::string chinese = R"({"a":{"t":"你好，白板"},"a_cp_id":"p_1"})";
  {
    RecordingPort first;
    ASSERT_EQ(join(first, session), 0);
    send("sendAction4RemoteAsync", chinese.c_str());
    send("sendAction4RemoteAsync", "");
    send("sendWBStatus4RemoteAsync", R"({"cp":0})");
    send("sendWBStatus4RemoteAsync", R"({"cp":1})");
    send("sendWBCanvasSizeAsync", R"({"ws_w":1600,"ws_h":900,"type":0})");
    send("sendLaserPenAsync", R"({"is_active":true})");
    end();
    // Alone in the session: nothing it sent comes back to it.
    EXPECT_TRUE(RecordingPort::commands(first.posts(), "syncActionData").empty());
  }
  RecordingPort second;
  ASSERT_EQ(join(second, session), 0);
  ASSERT_TRUE(second.waitForHistory(0));
  const auto history = RecordingPort::histories(second.posts(), 0).at(0);
  EXPECT_EQ(history.actions, (std::vector<std::string>{chinese, ""}));
  EXPECT_EQ(history.status, std::optional<std::string>(R"({"cp":1})"));
  end();
}

TEST_F(DorvakMarsLibraryTest, StartFailsCleanlyWithoutPortOrWithAHostItCannotUse) {
  RecordingPort port;
  fn<void (*)(const void*)>("setMarsPortApi")(nullptr);
  fn<void (*)(int64_t)>("registerMarsReplyPort")(port.id());
  EXPECT_NE(fn<int32_t (*)()>("startMarsConnection")(), 0);
  EXPECT_TRUE(port.posts().empty());

  for (const char* host : {"tcp://example:1", "redis://", "redis://h:99999", "redis://u@h:1"}) {
    RecordingPort bad;
    EXPECT_NE(join(bad, uniqueSession(), host), 0) << host;
    EXPECT_EQ(RecordingPort::trace(bad.posts()), (std::vector<std::string>{"0", "4"})) << host;
  }
  RecordingPort braces;
  EXPECT_NE(join(braces, "a}b", "redis://127.0.0.1:1"), 0);
  EXPECT_EQ(RecordingPort::trace(braces.posts()), (std::vector<std::string>{"0", "4"}));
}

TEST_F(DorvakMarsLibraryTest, CallsBeforeAnyStartAreHarmless) {
  RecordingPort port;
  fn<void (*)(const void*)>("setMarsPortApi")(RecordingPort::api());
  fn<void (*)(int64_t)>("registerMarsReplyPort")(port.id());
  for (const char* name : {"changeScreenSource", "leaveWhiteboard", "closeWhiteboard",
                           "onNetworkChange", "makesureLonglinkConnected", "endMarsConnection"})
    fn<void (*)()>(name)();
  send("sendAction4RemoteAsync", nullptr);
  send("sendAction4RemoteAsync", R"({"a_cp_id":"p_1"})");
  send("sendWBStatus4RemoteAsync", R"({"cp":0})");
  fn<void (*)(int8_t)>("onForeground")(1);
  fn<void (*)(void (*)(const char*, const char*))>("setActionContentObserver")(nullptr);
  EXPECT_TRUE(port.posts().empty()) << "no session, nothing to report";

  // Nothing was kept for a session to come: it starts as any other, with an empty history.
  const std::string session = uniqueSession();
  ASSERT_EQ(join(port, session), 0);
  ASSERT_TRUE(port.waitForEvent(DORVAK_EVENT_DATA_DEALT));
  EXPECT_EQ(RecordingPort::trace(port.posts()),
            (std::vector<std::string>{"0", "1", "2", "5", "h0", "7"}));
  EXPECT_TRUE(RecordingPort::histories(port.posts(), 0).at(0).actions.empty());
  end();
  ASSERT_TRUE(port.waitForEvent(DORVAK_EVENT_CLOSED));
}

}  // namespace
