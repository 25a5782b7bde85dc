#pragma once

#include <memory>
#include <vector>

#include "gesture/f_gesture.h"

// Holds a user's tool gestures; the position in the list is the gesture's tool index.
class FGestureDispatcher {
 public:
  FGestureDispatcher() = default;

  // Gives the gesture a clone of the dispatcher's user (none without one) and appends it.
  void addGesture(const FGesturePtr& gesture);

  const std::vector<FGesturePtr>& gestures() const { return gestures_; }
  int activeIndex() const { return activeIndex_; }

  FUserInfoPtr userInfo;

 private:
  int activeIndex_ = -1;
  std::vector<FGesturePtr> gestures_;
  std::vector<FGesturePtr> activeGestures_;
};
