#include "model/json_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  return text + "1" + std::string(depth, '}');
}

TEST(JsonLimitsTest, NestingTable) {
  struct Case {
    const char* name;
    std::string text;
    bool within;
  };
  const Case cases[] = {
      {"flat", R"({"a":1,"b":"x"})", true},
      {"at the limit", nested(kMaxJsonDepth), true},
      {"one past the limit", nested(kMaxJsonDepth + 1), false},
      {"brackets inside a text do not count",
       R"(["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])", true},
      {"an escaped quote does not end the text",
       "[\"\\\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]", true},
      {"objects count as arrays do", nestedObjects(kMaxJsonDepth + 1), false},
      {"objects at the limit", nestedObjects(kMaxJsonDepth), true},
      {"a hundred thousand levels", nested(100000), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonNestsWithin(c.text), c.within) << c.name;
  }
}

TEST(JsonLimitsTest, BoundedParse) {
  EXPECT_EQ(parseBoundedJson(R"({"a":[1,2]})").value(), (Json{{"a", {1, 2}}}));
  EXPECT_EQ(parseBoundedJson(nested(3))->dump(), "[[[1]]]");
  EXPECT_FALSE(parseBoundedJson(nested(100000)).has_value());
  EXPECT_FALSE(parseBoundedJson("{").has_value());
  EXPECT_FALSE(parseBoundedJson("").has_value());
  EXPECT_FALSE(parseBoundedJson(nested(5), 4).has_value());
}

}  // namespace
