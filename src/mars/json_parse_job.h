#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_types.h"

class QThreadPool;

// Outside JSON texts parsed on a worker of Qt's global pool. The UI thread waits for the result,
// or parses the texts itself when no worker has begun, so that a wait never queues behind other
// work. The texts stay for the log of those that were unreadable.
class FJsonParseJob {
 public:
  // Runs where the texts are parsed, on each value read, before the job is done; it may take
  // from the value what it keeps elsewhere.
  using Prepare = std::function<void(size_t index, Json& value)>;

  explicit FJsonParseJob(std::vector<std::string> texts, Prepare prepare = nullptr)
      : texts_(std::move(texts)), prepare_(std::move(prepare)) {}
  // Texts someone else owns, read in place: they must outlive the parse (wait() returns after
  // it). Only the unreadable ones are copied, for their log.
  explicit FJsonParseJob(std::vector<std::string_view> views, Prepare prepare = nullptr)
      : views_(std::move(views)), prepare_(std::move(prepare)) {}

  // Queues a parse of the texts; `onDone` runs on the worker once it has finished.
  static std::shared_ptr<FJsonParseJob> start(std::vector<std::string> texts,
                                              std::function<void()> onDone,
                                              Prepare prepare = nullptr);
  // The same on the given pool (Qt's global one when none).
  static std::shared_ptr<FJsonParseJob> start(std::shared_ptr<FJsonParseJob> job,
                                              std::function<void()> onDone,
                                              QThreadPool* pool = nullptr);
  // Hands the job to a worker to be destroyed: freeing big JSON values costs as much as a frame.
  static void release(std::shared_ptr<FJsonParseJob> job);
  // Hands the memory freed by the releases so far back to the system once they have run: the
  // allocator keeps a long history's freed blocks, hundreds of megabytes, for the process.
  static void returnFreedMemory();

  bool isDone() const;
  // Returns once the values are there, parsing them here if no worker has begun.
  void wait();
  // Read after wait(); of texts read in place only the unreadable ones are there, the rest empty.
  const std::vector<std::string>& texts() const { return texts_; }
  // One value per text; empty where the text is not JSON or nests too deep. Read after wait().
  std::vector<std::optional<Json>>& values() { return values_; }

 private:
  enum class Stage { queued, running, done };
  // Parses unless another thread has begun; true when this call did.
  bool run();

  mutable std::mutex mutex_;
  std::condition_variable done_;
  Stage stage_ = Stage::queued;
  std::vector<std::string> texts_;
  std::vector<std::string_view> views_;
  const Prepare prepare_;
  std::vector<std::optional<Json>> values_;
};
