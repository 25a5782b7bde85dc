/*
 * Raises the calling thread's nice value, at most once per thread and no higher than 19.
 */
#include "utils/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void yieldThisThreadToUi(int by) {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  const pid_t tid = gettid();
  // -1 is also a valid nice value, so only errno tells a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, id_t(tid));
  if (errno == 0) setpriority(PRIO_PROCESS, id_t(tid), std::min(19, nice + by));
}
