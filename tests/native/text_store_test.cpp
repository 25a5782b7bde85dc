#include "text_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dorvak {
namespace {

// The texts of a long history stay whole and NUL-terminated where they were put, across blocks
// and past a block's size, until the store is cleared.
TEST(TextStoreTest, KeepsEveryTextWholeAcrossBlocks) {
  TextStore store;
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(std::string(1000 + i % 7, char('a' + i % 26)));
  texts.push_back(std::string(9 << 20, 'z'));  // more than one block
  texts.push_back("");
  texts.push_back(R"({"a":"第一"})");
  std::vector<const char*> kept;
  for (const auto& t : texts) kept.push_back(store.add(t));
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(std::strlen(kept[i]), texts[i].size()) << i;
    EXPECT_EQ(std::memcmp(kept[i], texts[i].data(), texts[i].size()), 0) << i;
  }
  store.clear();
  EXPECT_STREQ(store.add("again"), "again");
}

}  // namespace
}  // namespace dorvak
