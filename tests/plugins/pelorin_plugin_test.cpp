/*
 * Drives PelorinPlugin from both sides: calls from a host that carry a type and a message, and
 * callbacks the board sends to the host. An incoming call is checked and answered first, and its
 * command reaches plugin->callback only in a later event-loop turn. So an answer says that a
 * command was accepted, not that it ran, and the tests wait before they look at the recorded
 * commands. Outgoing callbacks are recorded by a handler on the host's channel.
 */
#include "plugins/pelorin_plugin.h"

#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "tests/log_capture.h"
#include "tests/plugins/in_process_host_transport.h"
#include "tests/test_support.h"

namespace {

class PelorinPluginTest : public WbTest {
 protected:
  // Only the host is opened directly; the board's end is left to the plugin. The plugin's callback
  // stays unset, so a test starts with a board that is not ready.
  void SetUp() override {
    WbTest::SetUp();
    auto [a, b] = InProcessHostTransport::makePair();
    board.setTransport(a);
    host.setTransport(b);
    host.open();
    plugin = std::make_unique<PelorinPlugin>(board);
    plugin->openChannel();
    hostChannel.setMethodCallHandler([this](const MethodCall& call) {
      callbacks.push_back(call);
      return MethodResult::success();
    });
  }

  // Setting the callback is what makes the plugin accept commands; until then calls are answered
  // with an error.
  void installRecorder() {
    plugin->callback = [this](const std::string& type, const std::string& message) {
      commands.emplace_back(type, message);
    };
  }

  MethodResult callFromHost(const Json& args) {
    std::optional<MethodResult> answer;
    // The method name is arbitrary, because the plugin goes by the type inside the arguments.
    hostChannel.invokeMethod("anything", args, [&](const MethodResult& r) { answer = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    return answer.value_or(MethodResult::error("timeout", ""));
  }

  // A call that the host makes after the others: once it has run, the earlier ones have too.
  void waitForCommandsToRun() {
    // Needs the recorder: without it the fence call is refused, the list never grows and the wait
    // times out.
    const size_t before = commands.size();
    callFromHost(Json{{"type", "__fence"}, {"message", ""}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.size() > before; }, 2000));
    // Takes the fence's own entry out again, so that tests see just their commands.
    commands.pop_back();
  }

  HostMessenger board;
  HostMessenger host;
  // Members are built in this order and destroyed in reverse, so the channel needs host declared
  // before it, and the plugin below goes before the board messenger it refers to.
  MethodChannel hostChannel{PelorinPlugin::kChannelName, host};
  std::unique_ptr<PelorinPlugin> plugin;
  std::vector<std::pair<std::string, std::string>> commands;
  std::vector<MethodCall> callbacks;
};

TEST_F(PelorinPluginTest, MalformedCallsAreRefusedWithoutEffect) {
  installRecorder();
  // Three arguments are no object at all; in the others the message is missing or is not a text. A
  // JSON object as message is refused too: it has to come as a string that contains JSON.
  const std::vector<Json> bad = {
      Json::array({"tool_undo", ""}),
      Json("tool_undo"),
      Json(nullptr),
      Json{{"type", "tool_undo"}},
      Json{{"type", "tool_undo"}, {"message", 1}},
      Json{{"type", "tool_undo"}, {"message", nullptr}},
      Json{{"type", "tool_pen"}, {"message", Json{{"color", "#FF0000"}}}},
  };
  for (const Json& args : bad) {
    // A new capture for each case, so that a line logged for an earlier one cannot satisfy this
    // one.
    LogCapture log;
    const MethodResult r = callFromHost(args);
    EXPECT_TRUE(r.isError()) << args.dump();
    bool logged = false;  // with the reason the host was given
    for (const QString& line : LogCapture::lines()) {
      // Gives no value for a log line that is not a refusal; otherwise its second part is the
      // reason, which must equal the error text sent to the host.
      const auto refusal = PelorinPlugin::refusalOf(line.toStdString());
      logged |= refusal && refusal->second == r.errorMessage;
    }
    EXPECT_TRUE(logged) << args.dump();
  }
  // Commands run later than their answers, so an empty list proves something only after the queue
  // has been worked off.
  waitForCommandsToRun();
  EXPECT_TRUE(commands.empty());
}

TEST_F(PelorinPluginTest, TypeThatIsNotATextIsAcceptedAndDoesNothing) {
  installRecorder();
  // Unlike a bad message, a bad type is no error for the host: the call succeeds with null, and
  // just the log tells that nothing was run. The log shows ? in place of the type.
  for (const Json& type : {Json(5), Json(nullptr), Json::object()}) {
    LogCapture log;
    const MethodResult r = callFromHost(Json{{"type", type}, {"message", ""}});
    EXPECT_TRUE(r.isSuccess());
    EXPECT_TRUE(r.value.is_null());
    EXPECT_TRUE(log.contains(R"(命令出错 type: ? -> "type" is not a text)")) << type.dump();
  }
  // A missing type is treated like one that is not a text.
  EXPECT_TRUE(callFromHost(Json{{"message", ""}}).isSuccess());
  waitForCommandsToRun();
  EXPECT_TRUE(commands.empty());
}

TEST_F(PelorinPluginTest, BeforeTheBoardIsReadyCallsFail) {
  // No callback is installed at this point, so even a well-formed command is refused.
  const MethodResult r = callFromHost(Json{{"type", "tool_undo"}, {"message", ""}});
  EXPECT_TRUE(r.isError());
  installRecorder();
  waitForCommandsToRun();
  EXPECT_TRUE(commands.empty());  // the refused call does not run later either
}

TEST_F(PelorinPluginTest, AnswersAtOnceAndRunsTheCommandAfterwards) {
  installRecorder();
  // Calls the handler directly, without the link, so no event loop runs between the answer and the
  // check that nothing has been executed yet.
  const MethodResult r =
      plugin->callbackHandler({"whatever", Json{{"type", "tool_undo"}, {"message", ""}}});
  EXPECT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.value.is_null());
  EXPECT_TRUE(commands.empty());  // not yet: the answer comes first
  plugin->callbackHandler({"m", Json{{"type", "tool_pen"}, {"message", R"({"size":"l"})"}}});
  // Both commands are queued by now; the checks below also fix that they run in the order they
  // were given.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands.size() == 2; }, 2000));
  EXPECT_EQ(commands[0], (std::pair<std::string, std::string>{"tool_undo", ""}));
  EXPECT_EQ(commands[1], (std::pair<std::string, std::string>{"tool_pen", R"({"size":"l"})"}));
}

TEST_F(PelorinPluginTest, AFailingCommandIsLoggedAndTheNextOneRuns) {
  // Used in place of the recorder: it throws for "bad" before anything is recorded, so that
  // command leaves no entry.
  plugin->callback = [this](const std::string& type, const std::string& message) {
    if (type == "bad") throw std::runtime_error("parse error");
    commands.emplace_back(type, message);
  };
  // Still a success, because the answer is given before the command runs and fails.
  EXPECT_TRUE(callFromHost(Json{{"type", "bad"}, {"message", "{"}}).isSuccess());
  EXPECT_TRUE(callFromHost(Json{{"type", "tool_redo"}, {"message", ""}}).isSuccess());
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands.size() == 1; }, 2000));
  EXPECT_EQ(commands[0].first, "tool_redo");
}

TEST_F(PelorinPluginTest, CommandsPendingWhenThePluginGoesAreDropped) {
  installRecorder();
  // Only queues the command; the plugin is destroyed before the event loop gets a turn.
  plugin->callbackHandler({"m", Json{{"type", "tool_undo"}, {"message", ""}}});
  plugin.reset();
  // Gives the event loop a chance to run a command that had outlived the plugin, which would then
  // show up in the list.
  QTest::qWait(1);
  EXPECT_TRUE(commands.empty());
}

TEST_F(PelorinPluginTest, NineCallbacksCarryTheirMessage) {
  struct Case {
    // Wraps the call to one callback method, so that methods with different parameters fit in one
    // table.
    std::function<void(PelorinPlugin&)> send;
    std::string method;
    Json message;
  };
  const std::vector<Case> cases = {
      {[](PelorinPlugin& p) { p.undoEnableCompleteCallback(true); }, "undoEnableCompleteCallback",
       true},
      {[](PelorinPlugin& p) { p.redoEnableCompleteCallback(false); }, "redoEnableCompleteCallback",
       false},
      {[](PelorinPlugin& p) { p.clearEnableCompleteCallback(true); }, "clearEnableCompleteCallback",
       true},
      {[](PelorinPlugin& p) { p.bgColorChangeCallback(true); }, "bgColorChangeCallback", true},
      {[](PelorinPlugin& p) { p.snapShotSaveSucCallback("/tmp/页.png"); },
       "snapShotSaveSucCallback", "/tmp/页.png"},
      {[](PelorinPlugin& p) { p.shutdownCompleteCallback(); }, "shutdownCompleteCallback",
       "shut down code: 99"},
      {[](PelorinPlugin& p) { p.dealDataSucCallback(); }, "dealDataSucCallback", true},
      {[](PelorinPlugin& p) { p.textInputCallback(); }, "textInputCallback", true},
      {[](PelorinPlugin& p) { p.laserActiveCallback(false); }, "laserActiveCallback", false},
  };
  // All are sent before the wait, and the checks go by index, so the order of arrival is tested as
  // well.
  for (const auto& c : cases) c.send(*plugin);
  ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks.size() == cases.size(); }, 2000));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(callbacks[i].method, cases[i].method);
    // The value is wrapped under "message" and keeps its JSON type: true arrives as
    // {"message":true}, not as a text. Methods without a parameter send a fixed value, such as
    // "shut down code: 99".
    EXPECT_EQ(callbacks[i].arguments, (Json{{"message", cases[i].message}})) << cases[i].method;
  }
}

TEST_F(PelorinPluginTest, CallbacksWithoutAHostGoNowhereAndDoNotFail) {
  // A messenger without a transport, as when the board runs without a host. The callbacks may be
  // called all the same and must not throw.
  HostMessenger alone;
  PelorinPlugin lonely(alone);
  EXPECT_NO_THROW(lonely.undoEnableCompleteCallback(true));
  EXPECT_NO_THROW(lonely.shutdownCompleteCallback());
}

}  // namespace
