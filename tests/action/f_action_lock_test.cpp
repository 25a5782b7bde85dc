/*
 * Checks a lock that queues work instead of blocking the thread: synchronized returns true when
 * the block ran at once and false when it was kept for later. A hold or a running block makes the
 * lock busy. Kept blocks run in order once the last hold is released.
 */
#include "action/f_action_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/test_support.h"

namespace {

class FActionLockTest : public WbTest {
 protected:
  std::shared_ptr<FActionLock> lock = FActionLock::create();
  std::string order;
};

TEST_F(FActionLockTest, FreeLockRunsTheBlockAtOnce) {
  EXPECT_TRUE(lock->synchronized([&] { order += "a"; }));
  EXPECT_EQ(order, "a");
  EXPECT_FALSE(lock->isLocked());
}

TEST_F(FActionLockTest, BlocksHandedOverWhileHeldRunInOrderOnRelease) {
  auto hold = lock->hold();
  EXPECT_FALSE(lock->synchronized([&] { order += "a"; }));
  EXPECT_FALSE(lock->synchronized([&] { order += "b"; }));
  EXPECT_EQ(order, "");
  EXPECT_EQ(lock->pendingCount(), 2u);
  hold.release();
  EXPECT_EQ(order, "ab");
  EXPECT_FALSE(lock->isLocked());
  EXPECT_TRUE(lock->synchronized([&] { order += "c"; }));
  EXPECT_EQ(order, "abc");
}

TEST_F(FActionLockTest, BlockHandedOverByABlockRunsAfterIt) {
  lock->synchronized([&] {
    order += "1";
    // Refused because the outer block is still running, so "3" lands after "2" although it was
    // handed over first.
    EXPECT_FALSE(lock->synchronized([&] { order += "3"; }));
    order += "2";
  });
  EXPECT_EQ(order, "123");
}

TEST_F(FActionLockTest, FailingBlockDoesNotKeepTheLock) {
  auto hold = lock->hold();
  // The error must neither escape from release() nor stop the block queued behind it.
  lock->synchronized([] { throw std::runtime_error("boom"); });
  lock->synchronized([&] { order += "after"; });
  hold.release();
  EXPECT_EQ(order, "after");
  EXPECT_FALSE(lock->isLocked());
}

TEST_F(FActionLockTest, QueuedBlocksWaitForEveryHold) {
  auto first = lock->hold();
  auto second = lock->hold();
  lock->synchronized([&] { order += "a"; });
  first.release();
  EXPECT_EQ(order, "");
  second.release();
  EXPECT_EQ(order, "a");
}

}  // namespace
