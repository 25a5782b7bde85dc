/*
 * Follows a call nested far too deep from raw bytes to the answer the caller gets. The codec turns
 * such a line into a marked envelope without its nested part, and the channel answers that
 * envelope with an error instead of running the handler. The id has to survive the cut, since the
 * answer is matched to its call by it.
 */
#include "plugins/json_line_codec.h"

#include <gtest/gtest.h>

#include <QTest>

#include "model/json_limits.h"
#include "plugins/host_messenger.h"
#include "plugins/method_channel.h"
#include "tests/plugins/in_process_host_transport.h"
#include "tests/test_support.h"

namespace {

// Builds one complete line; depth 2 gives "args":[[]] and the closing newline ends the message.
QByteArray deepCall(int depth) {
  return QByteArray(R"({"channel":"c","id":7,"method":"m","args":)") + QByteArray(depth, '[') +
         QByteArray(depth, ']') + "}\n";
}

TEST(JsonLineCodecTest, ADeepLineKeepsOnlyItsTopLevelScalarsAndIsMarked) {
  JsonLineCodec codec;
  const auto messages = codec.feed(deepCall(100000) + R"({"next":true})"
                                                      "\n");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].contains(JsonLineCodec::kTooDeepKey));
  EXPECT_EQ(messages[0].value("id", 0), 7);
  EXPECT_FALSE(messages[0].contains("args"));
  EXPECT_EQ(messages[1], (Json{{"next", true}}));  // the line after it is read as usual
  // A line within the limit is read whole.
  const auto shallow = codec.feed(deepCall(kMaxJsonDepth - 1));
  // The envelope's own braces are one level, so kMaxJsonDepth - 1 arrays bring the line to
  // kMaxJsonDepth in total.
  ASSERT_EQ(shallow.size(), 1u);
  EXPECT_FALSE(shallow[0].contains(JsonLineCodec::kTooDeepKey));
  EXPECT_TRUE(shallow[0].contains("args"));
}

class DeepCallTest : public WbTest {};

TEST_F(DeepCallTest, ATooDeepCallIsAnsweredWithAnErrorAndNeverHandled) {
  HostMessenger board;
  auto [boardEnd, hostEnd] = InProcessHostTransport::makePair();
  board.setTransport(boardEnd);
  board.open();
  hostEnd->open();
  std::vector<Json> replies;
  hostEnd->onMessage = [&](const Json& m) { replies.push_back(m); };
  MethodChannel channel("c", board);
  int handled = 0;
  channel.setMethodCallHandler([&](const MethodCall&) {
    ++handled;
    return MethodResult::success();
  });

  JsonLineCodec codec;
  // The in-process link carries Json values, not bytes, so the codec is run by hand before
  // sending.
  for (const auto& envelope : codec.feed(deepCall(100000))) hostEnd->send(envelope);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 2000));
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(replies[0].value("id", 0), 7);
  ASSERT_TRUE(replies[0].contains("error"));
  EXPECT_EQ(replies[0]["error"]["code"], "too-deep");
}

}  // namespace
