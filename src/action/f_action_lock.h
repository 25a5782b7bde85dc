#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

// Per-action lock on the one UI thread: a block runs at once when the lock is free, otherwise
// after the blocks handed over before it, in order. Nobody waits for a block; the caller learns
// whether it already ran. Shared by an action's doing step and its drawer's update step.
class FActionLock : public std::enable_shared_from_this<FActionLock> {
 public:
  using Block = std::function<void()>;

  // Keeps the lock taken until destroyed; queued blocks run when the last hold goes.
  class Hold {
   public:
    Hold() = default;
    explicit Hold(std::shared_ptr<FActionLock> lock);
    Hold(Hold&& other) noexcept = default;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();
    void release();

   private:
    std::shared_ptr<FActionLock> lock_;
  };

  static std::shared_ptr<FActionLock> create() { return std::make_shared<FActionLock>(); }

  // Returns true when the block ran before this call returned.
  bool synchronized(Block block);
  // Takes the lock for a step that spans several calls (the lock must be owned by a shared_ptr).
  Hold hold();

  bool isLocked() const { return holders_ > 0; }
  std::size_t pendingCount() const { return queue_.size(); }

 private:
  void runOne(const Block& block);
  void unlockAndDrain();

  int holders_ = 0;
  std::deque<Block> queue_;
};
