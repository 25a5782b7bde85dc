/*
 * Parses a batch of JSON texts once, on whichever thread gets there first: start() queues run() on
 * a pool, and wait() calls the same run() and blocks only if another thread has the parse. The
 * stage under mutex_ decides who parses and moves from queued to running to done. Releases share a
 * separate file-wide lock and counter, so that a requested trim comes after the last of them.
 */
#include "mars/json_parse_job.h"

#include <QThreadPool>

#include "model/json_limits.h"
#include "utils/freed_memory.h"

std::shared_ptr<FJsonParseJob> FJsonParseJob::start(std::vector<std::string> texts,
                                                    std::function<void()> onDone, Prepare prepare) {
  return start(std::make_shared<FJsonParseJob>(std::move(texts), std::move(prepare)),
               std::move(onDone));
}

std::shared_ptr<FJsonParseJob> FJsonParseJob::start(std::shared_ptr<FJsonParseJob> job,
                                                    std::function<void()> onDone,
                                                    QThreadPool* pool) {
  (pool ? pool : QThreadPool::globalInstance())->start([job, onDone = std::move(onDone)] {
    // When wait() has parsed the texts first, run() answers false and onDone is not called.
    if (job->run() && onDone) onDone();
  });
  return job;
}

namespace {

std::mutex releaseMutex;
int releasesRunning = 0;
bool trimWanted = false;

}  // namespace

void FJsonParseJob::release(std::shared_ptr<FJsonParseJob> job) {
  if (!job) return;
  {
    std::lock_guard lock(releaseMutex);
    ++releasesRunning;
  }
  QThreadPool::globalInstance()->start([job = std::move(job)]() mutable {
    // Let go before the count drops, so that the trim comes after it, and outside the lock, so
    // that other releases are not held up.
    job.reset();
    {
      std::lock_guard lock(releaseMutex);
      if (--releasesRunning > 0 || !trimWanted) return;
      trimWanted = false;
    }
    returnFreedMemoryNow();
  });
}

void FJsonParseJob::returnFreedMemory() {
  {
    std::lock_guard lock(releaseMutex);
    // The last release still running trims when it ends.
    if (releasesRunning > 0) {
      trimWanted = true;
      return;
    }
  }
  QThreadPool::globalInstance()->start(returnFreedMemoryNow);
}

bool FJsonParseJob::isDone() const {
  std::lock_guard lock(mutex_);
  return stage_ == Stage::done;
}

void FJsonParseJob::wait() {
  if (run()) return;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return stage_ == Stage::done; });
}

bool FJsonParseJob::run() {
  {
    std::lock_guard lock(mutex_);
    if (stage_ != Stage::queued) return false;
    stage_ = Stage::running;
  }
  const bool inPlace = texts_.empty() && !views_.empty();
  const size_t count = inPlace ? views_.size() : texts_.size();
  std::vector<std::optional<Json>> values;
  values.reserve(count);
  std::vector<std::string> unreadable;
  if (inPlace) unreadable.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view text = inPlace ? views_[i] : std::string_view(texts_[i]);
    values.push_back(parseBoundedJson(text));
    // Three views with only the second unreadable leave texts_ as empty, the second text, empty:
    // indexes still match values_.
    if (!values.back() && inPlace) unreadable[i] = std::string(text);
    if (prepare_ && values.back()) prepare_(i, *values.back());
  }
  {
    // Parsing ran without the lock; results and stage change together under it, so whoever sees
    // done sees the values.
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    if (inPlace) {
      texts_ = std::move(unreadable);
      views_.clear();
    }
    stage_ = Stage::done;
  }
  done_.notify_all();
  return true;
}
