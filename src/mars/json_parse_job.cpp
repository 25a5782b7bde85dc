#include "mars/json_parse_job.h"

#include <QThreadPool>

#include "model/json_limits.h"
#include "utils/freed_memory.h"

std::shared_ptr<FJsonParseJob> FJsonParseJob::start(std::vector<std::string> texts,
                                                    std::function<void()> onDone, Prepare prepare) {
  auto job = std::make_shared<FJsonParseJob>(std::move(texts), std::move(prepare));
  QThreadPool::globalInstance()->start([job, onDone = std::move(onDone)] {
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
  std::vector<std::optional<Json>> values;
  values.reserve(texts_.size());
  for (const auto& text : texts_) {
    values.push_back(parseBoundedJson(text));
    if (prepare_ && values.back()) prepare_(values.size() - 1, *values.back());
  }
  {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    stage_ = Stage::done;
  }
  done_.notify_all();
  return true;
}
