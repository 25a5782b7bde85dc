/*
 * Drives a dispatcher whose gestures write each start, stop and event into one shared log, then
 * compares that log with the exact calls expected. Selecting an index stops the gesture being left
 * and starts the new one, and events go to the selected gesture alone. Enabled state and selection
 * are separate, which is why a call can appear twice or a stopped gesture can still receive
 * events. Tests clear the log after their set-up calls so that it holds just the step under test.
 */
#include "gesture/f_gesture_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Records start/stop calls and the events it receives, answering `takes`.
class RecordingGesture : public FGesture {
 public:
  RecordingGesture(std::string name, std::vector<std::string>* log, bool takes = true)
      : name_(std::move(name)), log_(log), takes_(takes) {}
  bool onTouchEvent(const FPointerEvent& e, QObject*) override {
    log_->push_back(name_ + ".event" + std::to_string(e.pointer));
    return takes_;
  }
  void start() override { log_->push_back(name_ + ".start"); }
  void stop() override {
    log_->push_back(name_ + ".stop");
    FGesture::stop();
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  bool takes_;
};

class FGestureDispatcherTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    dispatcher.addGesture(std::make_shared<RecordingGesture>("g0", &log));
    dispatcher.addGesture(std::make_shared<RecordingGesture>("g1", &log));
    dispatcher.addGesture(nullptr);  // a tool whose gesture is not available
  }
  // Declared before the dispatcher, so it is destroyed after it; the gestures keep a raw pointer
  // to this vector.
  std::vector<std::string> log;
  FGestureDispatcher dispatcher;
};

// One selection: the index asked for, the expected return value, the index afterwards, and the
// calls in their exact order.
struct ActivateStep {
  int index;
  bool changed;
  int activeAfter;
  std::vector<std::string> calls;
};

TEST_F(FGestureDispatcherTest, SetActiveGestureTable) {
  // The steps share one dispatcher, so each starts from the state the previous one left and their
  // order matters. For example, g0 starts once in step 0 because it was never disabled, but twice
  // in step 3 because step 2 disabled it.
  const std::vector<ActivateStep> steps = {
      // Enabled since construction: start runs once.
      {0, true, 0, {"g0.start"}},
      // The current index again: nothing stops or restarts.
      {0, false, 0, {}},
      // Leaving: stop, then stop again through the disable.
      {1, true, 1, {"g0.stop", "g0.stop", "g1.start"}},
      // A disabled gesture comes back: start through the enable, then start itself.
      {0, true, 0, {"g1.stop", "g1.stop", "g0.start", "g0.start"}},
      // Outside the list: the current gesture is stopped, the index stays.
      {7, false, 0, {"g0.stop", "g0.stop"}},
      // Already disabled: only the direct stop runs.
      {-1, false, 0, {"g0.stop"}},
      // The empty slot can be selected; there is nothing to start.
      {2, true, 2, {"g0.stop"}},
      {1, true, 1, {"g1.start", "g1.start"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    log.clear();
    EXPECT_EQ(dispatcher.setActiveGesture(steps[i].index), steps[i].changed);
    EXPECT_EQ(dispatcher.currentEnableGestureIndex, steps[i].activeAfter);
    EXPECT_EQ(log, steps[i].calls);
  }
}

TEST_F(FGestureDispatcherTest, RoutesOnlyToTheActiveGesture) {
  FPointerEvent e;
  // A pointer id other than the default 0 shows up as "event4" in the log, proving that the
  // gesture got this very event.
  e.pointer = 4;
  EXPECT_FALSE(dispatcher.onTouchEvent(e));
  EXPECT_TRUE(log.empty());
  dispatcher.setActiveGesture(1);
  log.clear();
  EXPECT_TRUE(dispatcher.onTouchEvent(e));
  EXPECT_EQ(log, std::vector<std::string>{"g1.event4"});
  // Slot 2 holds the null gesture: it can be selected, but an event sent to it is answered with
  // false.
  dispatcher.setActiveGesture(2);
  log.clear();
  EXPECT_FALSE(dispatcher.onTouchEvent(e));
  EXPECT_TRUE(log.empty());
}

TEST_F(FGestureDispatcherTest, StopGestureKeepsIndexAndRouting) {
  dispatcher.setActiveGesture(0);
  log.clear();
  dispatcher.stopGesture();
  EXPECT_EQ(log, (std::vector<std::string>{"g0.stop", "g0.stop"}));
  EXPECT_EQ(dispatcher.currentEnableGestureIndex, 0);
  EXPECT_FALSE(dispatcher.activeGesture()->isEnabled());
  // The dispatcher does not look at the enabled flag.
  log.clear();
  EXPECT_TRUE(dispatcher.onTouchEvent(FPointerEvent{}));
  EXPECT_EQ(log, std::vector<std::string>{"g0.event0"});
  // Selecting the same tool again neither restarts nor re-enables it.
  log.clear();
  EXPECT_FALSE(dispatcher.setActiveGesture(0));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(dispatcher.activeGesture()->isEnabled());
}

// With no gestures, index 0 is already outside the list, so the index keeps its initial -1, and
// stopping has to cope with no active gesture.
TEST_F(FGestureDispatcherTest, EmptyDispatcherAnswersFalse) {
  FGestureDispatcher empty;
  EXPECT_FALSE(empty.onTouchEvent(FPointerEvent{}));
  EXPECT_FALSE(empty.setActiveGesture(0));
  empty.stopGesture();
  EXPECT_EQ(empty.currentEnableGestureIndex, -1);
}

// The user is stamped when a gesture is added, so userInfo must be set first: the one added
// earlier has none. The pointers differ while the values match, which shows a copy rather than a
// shared object.
TEST_F(FGestureDispatcherTest, AddGestureStampsACopyOfTheUser) {
  FGestureDispatcher d;
  auto anonymous = std::make_shared<RecordingGesture>("a", &log);
  d.addGesture(anonymous);
  EXPECT_EQ(anonymous->userInfo, nullptr);
  d.userInfo = std::make_shared<FUserInfo>("42", FRoleType::participant, "Ann");
  auto g = std::make_shared<RecordingGesture>("b", &log);
  d.addGesture(g);
  ASSERT_NE(g->userInfo, nullptr);
  EXPECT_NE(g->userInfo, d.userInfo);
  EXPECT_EQ(g->userInfo->qxNumber, "42");
  EXPECT_EQ(g->userInfo->nickName, "Ann");
  EXPECT_EQ(d.gestures().size(), 2u);
}

// The parent is asked first and declines, then its children in the order they were added. The
// disabled child is passed over, c1 declines and hands on to its own child, which takes the event,
// so c2 is never asked.
TEST_F(FGestureDispatcherTest, ChildrenTakeEventsDepthFirstSkippingDisabled) {
  auto parent = std::make_shared<RecordingGesture>("p", &log, false);
  auto off = std::make_shared<RecordingGesture>("off", &log, true);
  auto c1 = std::make_shared<RecordingGesture>("c1", &log, false);
  auto grandchild = std::make_shared<RecordingGesture>("gc", &log, true);
  auto c2 = std::make_shared<RecordingGesture>("c2", &log, true);
  parent->addChildGesture(off);
  parent->addChildGesture(c1);
  c1->addChildGesture(grandchild);
  parent->addChildGesture(c2);
  off->setEnable(false);
  // Disabling a gesture logs a stop, which must not count as part of the dispatch.
  log.clear();
  EXPECT_TRUE(parent->dispatchEvent(FPointerEvent{}, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"p.event0", "c1.event0", "gc.event0"}));
}

TEST_F(FGestureDispatcherTest, SetEnableRunsStopOrStartOnlyOnChange) {
  RecordingGesture g("g", &log);
  // A gesture begins enabled, so this call changes nothing and logs nothing.
  g.setEnable(true);
  EXPECT_TRUE(log.empty());
  g.setEnable(false);
  g.setEnable(false);
  g.setEnable(true);
  EXPECT_EQ(log, (std::vector<std::string>{"g.stop", "g.start"}));
}

TEST_F(FGestureDispatcherTest, NormalisedPointUsesOffsetsAndDrawerSize) {
  // normalisedPoint is given just the point; the offsets come from this process-wide instance.
  auto& gdm = GlobalDataManager::instance();
  gdm.offsetX = 100;
  gdm.offsetY = 50;
  // With the offsets taken off, the point is (800, 450), so one half on both axes corresponds to a
  // drawer of 1600 x 900.
  const QPointF p = FGesture::normalisedPoint(QPointF(900, 500));
  EXPECT_DOUBLE_EQ(p.x(), 0.5);
  EXPECT_DOUBLE_EQ(p.y(), 0.5);
}

}  // namespace
