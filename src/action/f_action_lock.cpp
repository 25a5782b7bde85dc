#include "action/f_action_lock.h"

#include <QDebug>
#include <exception>

FActionLock::Hold::Hold(std::shared_ptr<FActionLock> lock) : lock_(std::move(lock)) {
  if (lock_) ++lock_->holders_;
}

FActionLock::Hold& FActionLock::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    lock_ = std::move(other.lock_);
  }
  return *this;
}

FActionLock::Hold::~Hold() { release(); }

void FActionLock::Hold::release() {
  if (!lock_) return;
  auto lock = std::move(lock_);
  lock_.reset();
  lock->unlockAndDrain();
}

bool FActionLock::synchronized(Block block) {
  if (!block) return true;
  if (isLocked()) {
    queue_.push_back(std::move(block));
    return false;
  }
  ++holders_;
  runOne(block);
  unlockAndDrain();
  return true;
}

FActionLock::Hold FActionLock::hold() { return Hold(shared_from_this()); }

void FActionLock::runOne(const Block& block) {
  // A failing block must not leave the lock taken for good.
  try {
    block();
  } catch (const std::exception& e) {
    qDebug().noquote() << "action lock block failed:" << e.what();
  } catch (...) {
    qDebug().noquote() << "action lock block failed";
  }
}

void FActionLock::unlockAndDrain() {
  // The last holder runs what queued up meanwhile, still holding the lock, in FIFO order.
  while (holders_ == 1 && !queue_.empty()) {
    Block next = std::move(queue_.front());
    queue_.pop_front();
    runOne(next);
  }
  --holders_;
}
