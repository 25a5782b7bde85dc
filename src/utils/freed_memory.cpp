#include "utils/freed_memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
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
// Bumped by every hold: a trim put off past a release runs only if none came since.
quint64 holdGeneration = 0;
std::mutex trimMutex;
bool trimming = false;
bool trimAgain = false;

void queueTrim() {
  if (trimQueued.exchange(true)) return;
  QThreadPool::globalInstance()->start([] {
    // Cleared first: what is freed while this one trims asks for another.
    trimQueued = false;
    returnFreedMemoryNow();
  });
}

// The trim asked for while held, once the UI thread has had a quiet moment without a hold: the
// release comes as a page goes on screen, and its first frames would wait for the arenas.
void queueTrimWhenQuiet(quint64 generation) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return queueTrim();
  QMetaObject::invokeMethod(
      app,
      [generation] {
        QTimer::singleShot(kFreedMemoryQuietMs, QCoreApplication::instance(), [generation] {
          quint64 now = 0;
          {
            std::lock_guard lock(holdMutex);
            if (holds > 0) {
              askedWhileHeld = true;  // the next release asks again
              return;
            }
            now = holdGeneration;
          }
          if (now != generation) return queueTrimWhenQuiet(now);  // held and let go meanwhile
          queueTrim();
        });
      },
      Qt::QueuedConnection);
}

}  // namespace

void returnFreedMemoryNow() {
  {
    // One at a time: trims side by side take every arena in turn, each held the longer.
    std::lock_guard lock(trimMutex);
    if (trimming) {
      trimAgain = true;
      return;
    }
    trimming = true;
  }
  while (true) {
    ++trims;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::lock_guard lock(trimMutex);
    if (!trimAgain) {
      trimming = false;
      return;
    }
    trimAgain = false;
  }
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
  ++holdGeneration;
}

void releaseFreedMemory() {
  quint64 generation = 0;
  {
    std::lock_guard lock(holdMutex);
    if (holds == 0 || --holds > 0 || !askedWhileHeld) return;
    askedWhileHeld = false;
    generation = holdGeneration;
  }
  queueTrimWhenQuiet(generation);
}

size_t freedMemoryTrims() { return trims; }

size_t freedMemoryRequests() { return requests; }
