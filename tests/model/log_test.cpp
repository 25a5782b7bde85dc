#include "model/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogExcerptTest, Table) {
  struct Case {
    const char* name;
    std::string text;
    QString expected;
  };
  const std::string longText(10'000'000, 'x');
  // 299 ASCII bytes, then a three-byte character across the cut.
  const std::string acrossCut = std::string(299, 'a') + "你好";
  const Case cases[] = {
      {"short text as it is", R"({"color":"#F00"})", R"({"color":"#F00"})"},
      {"a long text is cut with its length", longText,
       QString(kLogExcerptBytes, 'x') + QStringLiteral("… (10000000 bytes)")},
      {"never inside a character", acrossCut, QString(299, 'a') + QStringLiteral("… (305 bytes)")},
      {"a URL's password is masked", R"({"marsHost":"redis://ann:s3cret@127.0.0.1:6379/0"})",
       R"({"marsHost":"redis://ann:***@127.0.0.1:6379/0"})"},
      {"a URL without a password stays", R"({"marsHost":"redis://127.0.0.1:6379"})",
       R"({"marsHost":"redis://127.0.0.1:6379"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logExcerpt(c.text), c.expected) << c.name;
  }
}

}  // namespace
