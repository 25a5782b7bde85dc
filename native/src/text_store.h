#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace dorvak {

// Texts kept back to back, NUL-terminated, in blocks mapped for them alone: a long history's
// texts go back to the system as soon as they are let go, instead of staying in this thread's
// share of the allocator while the board builds its page from them.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore();

  // A copy of the text that lives until clear() or the end of the store.
  const char* add(std::string_view text);
  void clear();

 private:
  struct Block {
    char* data;
    size_t size;
    size_t used;
  };
  std::vector<Block> blocks_;
};

}  // namespace dorvak
