#pragma once

#include <memory>
#include <vector>

#include "gesture/f_gesture.h"
#include "gesture/f_gesture_trace.h"

class FPage;

// Holds a user's tool gestures; the position in the list is the gesture's tool index. A tool
// whose gesture is not available has an empty slot: it can be selected, and then takes no event.
class FGestureDispatcher {
 public:
  FGestureDispatcher() = default;

  // Routes one event to the active gesture (whatever its enabled flag); false without one.
  bool onTouchEvent(const FPointerEvent& event, QObject* context = nullptr);
  // True when the active index changed. An index outside the list stops the current gesture
  // and keeps its index.
  bool setActiveGesture(int index);
  // Stops and disables the active gesture; its index stays current.
  void stopGesture();
  void attachPage(const std::shared_ptr<FPage>& page);
  // Gives the gesture a clone of the dispatcher's user (none without one) and appends it; an
  // empty pointer keeps the slot of an unavailable tool.
  void addGesture(const FGesturePtr& gesture);

  // The gesture at the active index, none for no index or an empty slot.
  FGesturePtr activeGesture() const;
  // The active tool's index (a tool index of the gesture set), or -1 without an active gesture.
  int activeKind() const;
  // The active gesture's tool settings; none for the select tool or without an active gesture.
  std::shared_ptr<FGestureTrace> activeTrace() const;
  const std::vector<FGesturePtr>& gestures() const { return gestures_; }
  int activeIndex() const { return currentEnableGestureIndex; }

  int currentEnableGestureIndex = -1;
  FUserInfoPtr userInfo;

 private:
  bool isValidIndex(int index) const;

  std::vector<FGesturePtr> gestures_;
};

using FGestureDispatcherPtr = std::shared_ptr<FGestureDispatcher>;
