/*
 * Exercises calls between two MethodChannels of the same name, each on its own messenger, joined
 * by an in-process link. A call goes out with an id, the other side's handler returns a result,
 * and the answer comes back to the caller's callback as success, error or not implemented. The
 * rest covers what happens without a handler, without a link, when the link closes midway and when
 * an envelope is malformed. Delivery needs the event loop, so tests wait before they check.
 */
#include "plugins/method_channel.h"

#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "plugins/host_messenger.h"
#include "tests/plugins/in_process_host_transport.h"
#include "tests/test_support.h"

namespace {

// Two messengers joined by an in-process link: "board" and "host".
class MethodChannelTest : public WbTest {
 protected:
  // Both ends are opened here because the link drops a message whose receiver is still closed.
  void SetUp() override {
    WbTest::SetUp();
    auto [a, b] = InProcessHostTransport::makePair();
    boardLink = a;
    hostLink = b;
    board.setTransport(a);
    host.setTransport(b);
    board.open();
    host.open();
  }

  // Calls from the host and waits for the answer.
  MethodResult callFromHost(MethodChannel& channel, const std::string& method, const Json& args) {
    std::optional<MethodResult> answer;
    channel.invokeMethod(method, args, [&](const MethodResult& r) { answer = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    // When no answer comes, the caller gets an error with code "timeout" instead of reading an
    // empty optional; the failed expectation above has already marked the test.
    return answer.value_or(MethodResult::error("timeout", ""));
  }

  HostMessenger board;
  HostMessenger host;
  std::shared_ptr<InProcessHostTransport> boardLink;
  std::shared_ptr<InProcessHostTransport> hostLink;
};

TEST_F(MethodChannelTest, AnswersTravelBackByKind) {
  MethodChannel boardSide("ch", board);
  MethodChannel hostSide("ch", host);
  // One handler gives each kind of outcome, chosen by method name, so a single channel pair covers
  // them all.
  boardSide.setMethodCallHandler([](const MethodCall& call) -> MethodResult {
    if (call.method == "echo") return MethodResult::success(call.arguments);
    if (call.method == "fail") return MethodResult::error("bad", "no good");
    // The exception must not escape into the event loop: the caller gets it as an error that
    // carries its text.
    if (call.method == "throw") throw std::runtime_error("boom");
    return MethodResult::notImplemented();
  });

  // 14.0 is a float on purpose. Json compares 14 and 14.0 as equal, so the type is checked
  // separately below.
  const Json args{{"message", "x"}, {"n", 14.0}};
  const MethodResult echo = callFromHost(hostSide, "echo", args);
  ASSERT_TRUE(echo.isSuccess());
  EXPECT_EQ(echo.value, args);
  EXPECT_TRUE(echo.value["n"].is_number_float());

  const MethodResult fail = callFromHost(hostSide, "fail", nullptr);
  ASSERT_TRUE(fail.isError());
  EXPECT_EQ(fail.errorCode, "bad");
  EXPECT_EQ(fail.errorMessage, "no good");

  const MethodResult thrown = callFromHost(hostSide, "throw", nullptr);
  ASSERT_TRUE(thrown.isError());
  EXPECT_EQ(thrown.errorMessage, "boom");

  // "other" matches no branch, so the handler's last return travels back as its own kind, apart
  // from an error.
  EXPECT_EQ(callFromHost(hostSide, "other", nullptr).kind, MethodResult::Kind::notImplemented);
}

TEST_F(MethodChannelTest, OptionalChannelTurnsUnhandledIntoNoResult) {
  MethodChannel boardSide("ch", board, /*optional=*/true);
  MethodChannel hostSide("ch", host);  // no handler: answers notImplemented
  std::optional<MethodResult> answer;
  boardSide.invokeMethod("undoEnableCompleteCallback", Json{{"message", true}},
                         [&](const MethodResult& r) { answer = r; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  // The host's answer is notImplemented, yet the optional channel hands its caller a success with
  // a null value.
  EXPECT_TRUE(answer->isSuccess());
  EXPECT_TRUE(answer->value.is_null());
}

TEST_F(MethodChannelTest, CallOnAnUnknownChannelIsAnsweredNotImplemented) {
  // The board has no channel of this name. The answer still has to come, or the caller would wait
  // forever.
  MethodChannel hostSide("nobody-listens", host);
  EXPECT_EQ(callFromHost(hostSide, "x", nullptr).kind, MethodResult::Kind::notImplemented);
}

TEST_F(MethodChannelTest, WithoutLinkOptionalGivesNothingAndPlainGivesError) {
  // This messenger has no transport, so neither call can leave it.
  HostMessenger alone;
  MethodChannel optional("a", alone, true);
  MethodChannel plain("b", alone, false);
  std::optional<MethodResult> a, b;
  optional.invokeMethod("m", nullptr, [&](const MethodResult& r) { a = r; });
  plain.invokeMethod("m", nullptr, [&](const MethodResult& r) { b = r; });
  // There is no wait before this check: both callbacks must have run inside invokeMethod.
  ASSERT_TRUE(a && b);  // answered at once
  EXPECT_TRUE(a->isSuccess());
  EXPECT_TRUE(b->isError());
}

TEST_F(MethodChannelTest, PendingCallsAreAnsweredWhenTheLinkCloses) {
  MethodChannel boardSide("ch", board, /*optional=*/true);
  std::optional<MethodResult> answer;
  bool toldClosed = false;
  board.onClosed = [&] { toldClosed = true; };
  // The link skips delivery when the receiver has no handler, so the call leaves the board but
  // nobody answers it.
  hostLink->onMessage = nullptr;  // the host never answers
  boardSide.invokeMethod("m", nullptr, [&](const MethodResult& r) { answer = r; });
  // Closing one end notifies the other in a later event-loop turn, hence the wait below.
  hostLink->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return toldClosed; }, 2000));
  // Checked right after the close was reported, with no further wait: by then the pending call
  // must have its answer. It is a success because the channel is optional.
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->isSuccess());
}

TEST_F(MethodChannelTest, MalformedEnvelopesAreDropped) {
  MethodChannel boardSide("ch", board);
  int calls = 0;
  boardSide.setMethodCallHandler([&](const MethodCall&) {
    ++calls;
    return MethodResult::success();
  });
  // The link counts successful sends, so the difference from here on is the number of answers the
  // board gives.
  const int before = boardLink->sent;
  hostLink->send(Json{{"channel", "ch"}, {"method", "m"}});               // no id
  hostLink->send(Json{{"channel", "ch"}, {"id", "7"}, {"method", "m"}});  // id not a number
  hostLink->send(Json{{"channel", "ch"}, {"id", 99}});                    // reply to nothing
  hostLink->send(Json{{"channel", "ch"}, {"id", 3}, {"method", 5}});      // method not a text
  hostLink->send(Json{{"channel", "ch"}, {"id", 4}, {"method", "m"}});    // a good one at last
  // The good call was sent last, so once it has run the ones before it have been delivered too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
  EXPECT_EQ(calls, 1);
  // Answers went only to the calls with a numeric id: the nameless method and the good one.
  EXPECT_EQ(boardLink->sent - before, 2);
}

}  // namespace
