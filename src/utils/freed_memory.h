#pragma once

#include <cstddef>

// Hands the memory freed so far back to the system, on a worker of Qt's global pool: the
// allocator keeps freed blocks for the process, and after a large page's passing work (parsed
// JSON, the texts it came from, paths drawn and let go) they stay resident, every worker's
// share of them. A request made while one waits to run is served by that one.
void returnFreedMemorySoon();
// The same on the calling thread, now; while another trim runs, that one goes once more instead.
void returnFreedMemoryNow();
// While held, requests wait: a trim holds each malloc arena for tens of milliseconds on a large
// heap, the UI thread's among them, and a replay slice that allocates then waits with it. The
// last release serves what was asked meanwhile with one trim, once the UI thread has had this
// long without a hold: the release comes as a page goes on screen.
constexpr int kFreedMemoryQuietMs = 150;
void holdFreedMemory();
void releaseFreedMemory();
// Holds for its lifetime.
class FreedMemoryHold {
 public:
  FreedMemoryHold() { holdFreedMemory(); }
  ~FreedMemoryHold() { releaseFreedMemory(); }
  FreedMemoryHold(const FreedMemoryHold&) = delete;
  FreedMemoryHold& operator=(const FreedMemoryHold&) = delete;
};
// Trims run so far, on any thread.
size_t freedMemoryTrims();
// Requests made through returnFreedMemorySoon since the process started.
size_t freedMemoryRequests();
