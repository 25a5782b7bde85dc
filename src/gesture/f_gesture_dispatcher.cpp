#include "gesture/f_gesture_dispatcher.h"

void FGestureDispatcher::addGesture(const FGesturePtr& gesture) {
  gesture->userInfo = userInfo ? userInfo->clone() : nullptr;
  gestures_.push_back(gesture);
}
