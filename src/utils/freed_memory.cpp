#include "utils/freed_memory.h"

#include <QThreadPool>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<bool> trimQueued{false};
std::atomic<size_t> requests{0};

}  // namespace

void returnFreedMemoryNow() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void returnFreedMemorySoon() {
  ++requests;
  if (trimQueued.exchange(true)) return;
  QThreadPool::globalInstance()->start([] {
    // Cleared first: what is freed while this one trims asks for another.
    trimQueued = false;
    returnFreedMemoryNow();
  });
}

size_t freedMemoryRequests() { return requests; }
