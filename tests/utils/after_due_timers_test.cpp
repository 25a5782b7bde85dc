#include "utils/after_due_timers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "tests/test_support.h"

namespace {

class AfterDueTimersTest : public WbTest {};

// Slices of work chained one after another in a running event loop, each longer than the
// interval of a timer beside them: the timer comes round between any two slices. Between posted
// calls it would come round after every second one.
TEST_F(AfterDueTimersTest, ATimerDueMeanwhileRunsBetweenAnyTwoSlices) {
  QObject context;
  QEventLoop loop;
  QTimer ticker;
  int ticks = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(1);
  constexpr size_t kSlices = 20;
  std::vector<int> ticksAtSlice;
  std::function<void()> slice = [&] {
    ticksAtSlice.push_back(ticks);
    QElapsedTimer busy;  // a slice of real work: the ticker falls due meanwhile
    busy.start();
    while (busy.nsecsElapsed() < 3'000'000) {
    }
    if (ticksAtSlice.size() < kSlices) {
      runAfterDueTimers(&context, slice);
    } else {
      loop.quit();
    }
  };
  runAfterDueTimers(&context, slice);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a chain that broke off
  loop.exec();
  ASSERT_EQ(ticksAtSlice.size(), kSlices);
  for (size_t i = 1; i < ticksAtSlice.size(); ++i)
    EXPECT_GT(ticksAtSlice[i], ticksAtSlice[i - 1]) << "between slices " << i - 1 << " and " << i;
}

TEST_F(AfterDueTimersTest, NothingRunsOnceTheContextIsGone) {
  bool ran = false;
  {
    QObject context;
    runAfterDueTimers(&context, [&] { ran = true; });
  }
  QTest::qWait(20);
  EXPECT_FALSE(ran);
}

// Asked from another thread, the step runs on the context's thread.
TEST_F(AfterDueTimersTest, AStepAskedFromAWorkerRunsOnTheContextsThread) {
  QObject context;
  QThread* ranOn = nullptr;
  std::unique_ptr<QThread> worker(QThread::create(
      [&] { runAfterDueTimers(&context, [&] { ranOn = QThread::currentThread(); }); }));
  worker->start();
  ASSERT_TRUE(worker->wait(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 10000));
  EXPECT_EQ(ranOn, context.thread());
}

}  // namespace
