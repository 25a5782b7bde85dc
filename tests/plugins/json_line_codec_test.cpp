#include "plugins/json_line_codec.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class JsonLineCodecTest : public WbTest {};

TEST_F(JsonLineCodecTest, EncodesOneCompactLine) {
  Json m = Json::object();
  m["type"] = "tool_pen";
  m["message"] = "{\"color\":\"#FF0000\"}\nsecond line";
  m["size"] = 14.0;
  m["nick"] = "小明";
  const QByteArray line = JsonLineCodec::encode(m);
  ASSERT_TRUE(line.endsWith('\n'));
  EXPECT_EQ(line.count('\n'), 1);  // the newline inside the text is escaped
  EXPECT_EQ(line, QByteArray(R"({"type":"tool_pen","message":"{\"color\":\"#FF0000\"}\nsecond line","size":14.0,"nick":"小明"})") + '\n');
}

TEST_F(JsonLineCodecTest, InvalidUtf8IsReplacedNotThrown) {
  Json m = Json::object();
  m["bad"] = std::string("a\xff" "b");
  EXPECT_NO_THROW(JsonLineCodec::encode(m));
}

TEST_F(JsonLineCodecTest, SplitsChunksIntoObjects) {
  struct Case {
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<std::string> expected;  // compact dumps
  };
  const std::vector<Case> cases = {
      {"one line", {"{\"a\":1}\n"}, {R"({"a":1})"}},
      {"two in one chunk", {"{\"a\":1}\n{\"b\":2}\n"}, {R"({"a":1})", R"({"b":2})"}},
      {"split inside a line", {"{\"a\":", "1}\n{\"b\"", ":2}\n"}, {R"({"a":1})", R"({"b":2})"}},
      {"crlf and blanks", {"{\"a\":1}\r\n\r\n   \n"}, {R"({"a":1})"}},
      {"unfinished line waits", {"{\"a\":1}\n{\"b\":2}"}, {R"({"a":1})"}},
      {"not json skipped", {"hello\n{\"a\":1}\n"}, {R"({"a":1})"}},
      {"not an object skipped", {"[1,2]\n\"x\"\n{\"a\":1}\n"}, {R"({"a":1})"}},
      {"invalid utf8 skipped", {"{\"a\":\"\xff\"}\n{\"b\":2}\n"}, {R"({"b":2})"}},
      {"order of keys kept", {"{\"z\":1,\"a\":2}\n"}, {R"({"z":1,"a":2})"}},
  };
  for (const auto& c : cases) {
    JsonLineCodec codec;
    std::vector<std::string> got;
    for (const auto& chunk : c.chunks) {
      for (const auto& m : codec.feed(chunk)) got.push_back(m.dump());
    }
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_FALSE(codec.overflowed()) << c.name;
  }
}

TEST_F(JsonLineCodecTest, RealsAndIntegersStayApart) {
  JsonLineCodec codec;
  const auto got = codec.feed("{\"r\":14.0,\"i\":14}\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0]["r"].is_number_float());
  EXPECT_TRUE(got[0]["i"].is_number_integer());
}

TEST_F(JsonLineCodecTest, OverlongLineStopsTheCodec) {
  JsonLineCodec codec(16);
  EXPECT_EQ(codec.feed("{\"a\":1}\n").size(), 1u);
  EXPECT_TRUE(codec.feed("{\"text\":\"0123456789abcdef").empty());
  EXPECT_TRUE(codec.overflowed());
  EXPECT_TRUE(codec.feed("\"}\n{\"a\":1}\n").empty());  // nothing more is trusted
}

}  // namespace
