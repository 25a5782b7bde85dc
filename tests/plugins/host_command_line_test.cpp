/*
 * Feeds single lines of text to HostCommandLine::parse and compares the outcome with a table. An
 * empty line, a blank one and one that starts with # give no value; other lines split into a first
 * word, the type, and the text after it, the message. The message is compared as text, so its
 * spacing counts.
 */
#include "plugins/host_command_line.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class HostCommandLineTest : public WbTest {};

TEST_F(HostCommandLineTest, ParsesTypeAndMessageAsTheyStand) {
  struct Case {
    std::string line;
    bool isCommand;
    std::string type;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"(tool_highlightpen {"color":"#00BF50","size":"m"})", true, "tool_highlightpen",
       R"({"color":"#00BF50","size":"m"})"},
      {"tool_undo", true, "tool_undo", ""},
      {"tool_undo\r", true, "tool_undo", ""},
      {R"(SnapShot {"filePath":"page.png"})", true, "SnapShot", R"({"filePath":"page.png"})"},
      {"tool_pen  { \"color\" : \"F00\" } ", true, "tool_pen", " { \"color\" : \"F00\" } "},
      {"  tool_redo", true, "tool_redo", ""},
      {"", false, "", ""},
      {"   \t", false, "", ""},
      {"# a comment", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = HostCommandLine::parse(c.line);
    ASSERT_EQ(parsed.has_value(), c.isCommand) << c.line;
    if (!parsed) continue;
    EXPECT_EQ(parsed->type, c.type) << c.line;
    // Only one space parts type and message: after "tool_pen" the second space stays in the
    // message, as does the one at the end.
    EXPECT_EQ(parsed->message, c.message) << c.line;
    EXPECT_EQ(parsed->toArguments(), (Json{{"type", c.type}, {"message", c.message}}));
  }
}

}  // namespace
