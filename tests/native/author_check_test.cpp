#include "author_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/json_limits.h"

namespace {

using namespace std::string_literals;

// The board's own reading of an action's author: the whole message parsed into a tree.
std::optional<std::string> authorByFullParse(std::string_view text) {
  const std::optional<Json> message = parseBoundedJson(text.substr(0, text.find('\0')));
  if (!message || !message->is_object()) return std::nullopt;
  const auto action = message->find("a");
  if (action == message->end() || !action->is_object()) return std::nullopt;
  const auto info = action->find("a_u_info");
  if (info == action->end()) return std::nullopt;
  if (!info->is_object()) return std::string();
  const auto id = info->find("id");
  return id != info->end() && id->is_string() ? id->get<std::string>() : std::string();
}

struct AuthorCase {
  std::string text;
  std::optional<std::string> author;
};

const std::optional<std::string> kNobody;

TEST(AuthorCheckTest, ReadsTheAuthorAsTheBoardDoes) {
  const std::string deep = std::string(63, '[') + std::string(63, ']');
  const std::string tooDeep = std::string(64, '[') + std::string(64, ']');
  const std::vector<AuthorCase> cases = {
      {R"({"a":{"a_u_info":{"id":"1001"}}})", "1001"},
      {R"( {"g":[1,2.5e3,-0,true,null],"a":{"x":{"a_u_info":{"id":"9"}},"a_u_info":{"id":"7"}}} )",
       "7"},
      // The last of duplicate keys counts, at every level, and replaces the earlier value whole.
      {R"({"a":{"a_u_info":{"id":"1","id":"2"}}})", "2"},
      {R"({"a":{"a_u_info":{"id":"1"},"a_u_info":{"nick":"x"}}})", ""},
      {R"({"a":{"a_u_info":{"id":"1"}},"a":{"b":1}})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"a":5})", kNobody},
      {R"({"a":5,"a":{"a_u_info":{"id":"3"}}})", "3"},
      {R"({"a":{"a_u_info":7,"a_u_info":{"id":"4"}}})", "4"},
      {R"({"a":{"a_u_info":{"id":"4"},"a_u_info":[]}})", ""},
      {R"({"a":{"a_u_info":{"id":"5","id":6}}})", ""},
      {R"({"a":{"a_u_info":{"id":6,"id":"5"}}})", "5"},
      // Escapes in keys and values are decoded.
      {R"({"\u0061":{"a_u_info":{"\u0069d":"\u0031\u00300\/1"}}})", "100/1"},
      {R"({"a":{"a_u_info":{"id":"\ud83d\ude00\"\\\b\f\n\r\t"}}})",
       "\xF0\x9F\x98\x80\"\\\b\f\n\r\t"},
      {R"({"a\u0000":{"a_u_info":{"id":"1"}}})", kNobody},
      {R"({"a":{"a_u_info":{"id":"x\u0000y"}}})", "x\0y"s},
      {"{\"a\":{\"a_u_info\":{\"id\":\"\xC3\xA9\xE4\xB8\xAD\x7F\"}}}", "\xC3\xA9\xE4\xB8\xAD\x7F"},
      // Nobody, or not an author the boards take.
      {R"({"a":{"a_u_info":{}}})", ""},
      {R"({"a":{"a_u_info":null}})", ""},
      {R"({"a":{"b":{"a_u_info":{"id":"1"}}}})", kNobody},
      {R"({"b":{"a_u_info":{"id":"1"}}})", kNobody},
      {R"([{"a":{"a_u_info":{"id":"1"}}}])", kNobody},
      {R"("a")", kNobody},
      {"", kNobody},
      // Invalid JSON is refused wherever the fault sits, even after the author.
      {R"({"a":{"a_u_info":{"id":"1"}}},)", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}}} x)", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":01})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":1.})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":-})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":.5})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":+1})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":1e})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":NaN})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":tru})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":1e400})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":-1.8e308})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":)" + std::string(400, '9') + "}", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":1.7976931348623157e308,"m":1e-400})", "1"},
      {R"({"a":{"a_u_info":{"id":"1"}},"n":)" + std::string(300, '9') + "}", "1"},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"\x"})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"\u12"})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"\ud800"})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"\udc00\ud800"})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"\ud800\u0041"})", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"s\":\"\t\"}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"s\":\"\xC0\x80\"}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"s\":\"\xED\xA0\x80\"}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"s\":\"\xF4\x90\x80\x80\"}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"s\":\"\xE4\xB8\"}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}},\"\xFF\":1}", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}},"s":"unterminated})", kNobody},
      {R"({"a":{"a_u_info":{"id":"1"}}/*c*/})", kNobody},
      // A byte order mark only at the start; the text ends at a NUL, as the board receives it.
      {"\xEF\xBB\xBF{\"a\":{\"a_u_info\":{\"id\":\"1\"}}}", "1"},
      {" \xEF\xBB\xBF{\"a\":{\"a_u_info\":{\"id\":\"1\"}}}", kNobody},
      {"\xEF\xBB{\"a\":{\"a_u_info\":{\"id\":\"1\"}}}", kNobody},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}}}\0 trailing ["s, "1"},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\"}}}\0"s + tooDeep, "1"},
      {"{\"a\":{\"a_u_info\":{\"id\":\"1\0\"}}}"s, kNobody},
      // Nesting: the board's bound, counted from the outer object.
      {R"({"a":{"a_u_info":{"id":"1"}},"d":)" + deep + "}", "1"},
      {R"({"a":{"a_u_info":{"id":"1"}},"d":)" + tooDeep + "}", kNobody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dorvak::namedAuthor(c.text), c.author);
    EXPECT_EQ(authorByFullParse(c.text), c.author);
  }
}

// Random messages around the author's path (duplicates, escaped keys, deep values, every kind
// of scalar), half of them then damaged byte by byte: the check answers as the full parse does.
class RandomMessage {
 public:
  explicit RandomMessage(uint32_t seed) : gen_(seed) {}

  std::string next() {
    std::string text = object(0, kTop);
    if (pick(2) == 0) damage(text);
    return text;
  }

 private:
  enum Level { kTop, kAction, kInfo, kOther };

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }

  // A key of the level; with onPath, one that spells the author's path (plainly or escaped).
  std::string key(Level level, bool onPath = false) {
    static const std::vector<std::vector<std::string>> keys = {
        {R"("a")", R"("\u0061")", R"("g")", R"("a ")", R"("A")"},
        {R"("a_u_info")", R"("a_u_\u0069nfo")", R"("id")", R"("type")"},
        {R"("id")", R"("\u0069d")", R"("i\u0064")", R"("nickName")", R"("ID")"},
        {R"("a")", R"("a_u_info")", R"("id")", R"("x")"}};
    const auto& options = keys[level];
    return options[pick(onPath ? 2 : static_cast<int>(options.size()))];
  }

  // Now and then a number beyond a double, which makes the whole message invalid.
  std::string scalar() {
    static const std::vector<std::string> scalars = {R"("1001")",
                                                     R"("\u0031\u0030\u0030\u0031")",
                                                     R"("\ud83d\ude00")",
                                                     R"("é中")",
                                                     R"("")",
                                                     R"("\"\\\/\b\f\n\r\t")",
                                                     "0",
                                                     "-0",
                                                     "12",
                                                     "-3.25e-2",
                                                     "1E+2",
                                                     "1e308",
                                                     "1e-999",
                                                     "true",
                                                     "false",
                                                     "null"};
    static const std::vector<std::string> overflowing = {"2e308", std::string(310, '7')};
    if (pick(40) == 0) return overflowing[pick(2)];
    return scalars[pick(static_cast<int>(scalars.size()))];
  }

  // On the author's path ("a" of the top, "a_u_info" of the action) mostly an object.
  std::string value(int depth, Level child, bool onPath) {
    if (onPath && pick(4) > 0) return child == kOther ? scalar() : object(depth + 1, child);
    const int kind = pick(depth > 6 ? 2 : 5);
    if (kind < 2) return scalar();
    if (kind == 2) {
      std::string text = "[";
      for (int i = pick(4); i > 0; --i)
        text += value(depth + 1, kOther, false) + (i > 1 ? "," : "");
      return text + "]";
    }
    return object(depth + 1, child);
  }

  std::string object(int depth, Level level) {
    std::string text = "{";
    for (int i = pick(5); i > 0; --i) {
      const Level child = level == kTop ? kAction : level == kAction ? kInfo : kOther;
      const bool onPath = level != kOther && pick(2) == 0;
      text += key(level, onPath) + (pick(4) ? ":" : " : ") +
              value(depth, onPath ? child : kOther, onPath) + (i > 1 ? "," : "");
    }
    return text + "}";
  }

  void damage(std::string& text) {
    static const std::string bytes = "\"\\{}[],: u0e-.1\x80\xC3\xED\xF4\x1F\t\0"s;
    for (int n = 1 + pick(3); n > 0 && !text.empty(); --n) {
      const size_t at = static_cast<size_t>(pick(static_cast<int>(text.size())));
      const char byte = bytes[static_cast<size_t>(pick(static_cast<int>(bytes.size())))];
      switch (pick(3)) {
        case 0:
          text[at] = byte;
          break;
        case 1:
          text.insert(at, 1, byte);
          break;
        default:
          text.erase(at, 1);
      }
    }
  }

  std::mt19937 gen_;
};

TEST(AuthorCheckTest, AgreesWithTheFullParseOnRandomMessages) {
  RandomMessage messages(20261216);
  int named = 0, refused = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = messages.next();
    const auto expected = authorByFullParse(text);
    ASSERT_EQ(dorvak::namedAuthor(text), expected) << text;
    if (expected && !expected->empty()) ++named;
    if (!parseBoundedJson(text.substr(0, text.find('\0')))) ++refused;
  }
  // Both sides of the line are well covered.
  EXPECT_GT(named, 500);
  EXPECT_GT(refused, 20000);
  EXPECT_LT(refused, 80000);
}

}  // namespace
