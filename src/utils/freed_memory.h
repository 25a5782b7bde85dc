#pragma once

#include <cstddef>

// Hands the memory freed so far back to the system, on a worker of Qt's global pool: the
// allocator keeps freed blocks for the process, and after a large page's passing work (parsed
// JSON, the texts it came from, paths drawn and let go) they stay resident, every worker's
// share of them. A request made while one waits to run is served by that one.
void returnFreedMemorySoon();
// The same on the calling thread, now.
void returnFreedMemoryNow();
// Requests made through returnFreedMemorySoon since the process started.
size_t freedMemoryRequests();
