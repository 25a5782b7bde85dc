/*
 * Bump-allocates copies of texts from anonymous memory mappings. A filled block is never moved or
 * resized, so handed-out pointers hold until clear() unmaps them all.
 */
#include "text_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace dorvak {

namespace {

constexpr size_t kBlockBytes = 4 << 20;

}  // namespace

TextStore::~TextStore() { clear(); }

const char* TextStore::add(std::string_view text) {
  const size_t need = text.size() + 1;
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) {
    // A text needing more than 4 MiB with its NUL gets a block of exactly its need.
    const size_t size = std::max(kBlockBytes, need);
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    blocks_.push_back({static_cast<char*>(data), size, 0});
  }
  Block& block = blocks_.back();
  char* copy = block.data + block.used;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  block.used += need;
  return copy;
}

void TextStore::clear() {
  for (const Block& block : blocks_) munmap(block.data, block.size);
  blocks_.clear();
}

}  // namespace dorvak
