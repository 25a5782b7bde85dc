/*
 * Drives the rectangular eraser with pointer events and follows the erasure it holds. A press
 * opens an erasure on the page, moves of any pointer add rectangles to it, and a release, another
 * press or stop() ends it. The painter is swapped for one that records, so the rectangles stay
 * pending and can be counted.
 */
#include "gesture/f_gesture_rect_erasure.h"

#include <gtest/gtest.h>

#include "action/f_action_manager.h"
#include "action/f_action_rect_erasure.h"
#include "tests/action/eraser_test_support.h"
#include "tests/painter/recording_draw_requester.h"

namespace {

class RectErasureGestureTest : public EraserTest {
 protected:
  void SetUp() override {
    EraserTest::SetUp();
    // Replaces the painter after the base has set up the page; the gesture gets a copy of the
    // user.
    recorder = std::make_shared<RecordingDrawRequester>();
    page->setPainter(recorder);
    gesture.userInfo = me->clone();
    gesture.attachPage(page);
  }
  static FPointerEvent event(FPointerEvent::Kind kind, QPointF p, int pointer = 0) {
    FPointerEvent e;
    e.kind = kind;
    e.position = p;
    e.pointer = pointer;
    return e;
  }
  std::shared_ptr<RecordingDrawRequester> recorder;
  FGestureRectErasure gesture;
};

TEST_F(RectErasureGestureTest, PressDragReleaseIsOneErasure) {
  using K = FPointerEvent::Kind;
  EXPECT_TRUE(gesture.onTouchEvent(event(K::down, QPointF(100, 100)), nullptr));
  auto erasure = gesture.erasure;
  ASSERT_TRUE(erasure);
  EXPECT_EQ(erasure->erasureWidth, 26);
  EXPECT_EQ(erasure->erasureHeight, 34);
  ASSERT_TRUE(erasure->cursorRect->userInfo);
  EXPECT_EQ(erasure->cursorRect->userInfo->qxNumber, "me");
  // The cursor is centred on the press: 26 x 34 around (100, 100) spans 87 to 113 and 83 to 117.
  EXPECT_EQ(erasure->cursorRect->getBound(), QRectF(QPointF(87, 83), QPointF(113, 117)));
  EXPECT_EQ(page->actionManager->getActions().size(), 1u);
  // Moves of any pointer feed the one erasure; the up of another pointer ends it.
  gesture.onTouchEvent(event(K::move, QPointF(120, 100)), nullptr);
  gesture.onTouchEvent(event(K::move, QPointF(300, 200), 7), nullptr);
  // One rectangle from the press and one from each of the two moves.
  EXPECT_EQ(erasure->pendingRects.size(), 3u);
  EXPECT_TRUE(gesture.onTouchEvent(event(K::up, QPointF(300, 200), 7), nullptr));
  EXPECT_FALSE(gesture.erasure);
  EXPECT_EQ(erasure->state, FAction::kStateEnded);
}

TEST_F(RectErasureGestureTest, SecondDownEndsTheFirstAndStopEndsTheOpenOne) {
  using K = FPointerEvent::Kind;
  gesture.onTouchEvent(event(K::down, QPointF(10, 10)), nullptr);
  // Kept here, as the next press puts a new erasure into the gesture.
  auto first = gesture.erasure;
  gesture.onTouchEvent(event(K::down, QPointF(50, 50), 1), nullptr);
  EXPECT_EQ(first->state, FAction::kStateEnded);
  auto second = gesture.erasure;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  gesture.stop();
  EXPECT_EQ(second->state, FAction::kStateEnded);
  EXPECT_FALSE(gesture.erasure);
}

TEST_F(RectErasureGestureTest, WithoutAPageNothingHappens) {
  using K = FPointerEvent::Kind;
  FGestureRectErasure lone;
  // Events are still answered with true, though without a page no erasure is opened.
  EXPECT_TRUE(lone.onTouchEvent(event(K::down, QPointF(10, 10)), nullptr));
  EXPECT_FALSE(lone.erasure);
  EXPECT_TRUE(lone.onTouchEvent(event(K::move, QPointF(20, 10)), nullptr));
  EXPECT_TRUE(lone.onTouchEvent(event(K::up, QPointF(20, 10)), nullptr));
}

}  // namespace
