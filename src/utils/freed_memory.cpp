#include "utils/freed_memory.h"

#include <QThreadPool>
#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<bool> trimQueued{false};
std::atomic<size_t> requests{0};
std::atomic<size_t> trims{0};
std::mutex holdMutex;
int holds = 0;
bool askedWhileHeld = false;

void queueTrim() {
  if (trimQueued.exchange(true)) return;
  QThreadPool::globalInstance()->start([] {
    // Cleared first: what is freed while this one trims asks for another.
    trimQueued = false;
    returnFreedMemoryNow();
  });
}

}  // namespace

void returnFreedMemoryNow() {
  ++trims;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void returnFreedMemorySoon() {
  ++requests;
  {
    std::lock_guard lock(holdMutex);
    if (holds > 0) {
      askedWhileHeld = true;
      return;
    }
  }
  queueTrim();
}

void holdFreedMemory() {
  std::lock_guard lock(holdMutex);
  ++holds;
}

void releaseFreedMemory() {
  {
    std::lock_guard lock(holdMutex);
    if (holds == 0 || --holds > 0 || !askedWhileHeld) return;
    askedWhileHeld = false;
  }
  queueTrim();
}

size_t freedMemoryTrims() { return trims; }

size_t freedMemoryRequests() { return requests; }
