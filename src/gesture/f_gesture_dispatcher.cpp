/*
 * Keeps one tool active at a time and routes pointer events to it by its list position. Switching
 * stops the old gesture before the index moves and the new one starts. Page and user reach the
 * gestures from here, but only those already added when attachPage runs.
 */
#include "gesture/f_gesture_dispatcher.h"

#include <QDebug>

#include "model/log.h"

bool FGestureDispatcher::isValidIndex(int index) const {
  return index >= 0 && index < static_cast<int>(gestures_.size());
}

FGesturePtr FGestureDispatcher::activeGesture() const {
  return isValidIndex(currentEnableGestureIndex) ? gestures_[currentEnableGestureIndex] : nullptr;
}

int FGestureDispatcher::activeKind() const {
  return activeGesture() ? currentEnableGestureIndex : -1;
}

std::shared_ptr<FGestureTrace> FGestureDispatcher::activeTrace() const {
  const FGesturePtr gesture = activeGesture();
  FGestureTrace* settings = gesture ? gesture->toolSettings() : nullptr;
  // Shares ownership with the gesture while pointing at its settings, so the gesture lives as long
  // as a caller holds them.
  return settings ? std::shared_ptr<FGestureTrace>(gesture, settings) : nullptr;
}

bool FGestureDispatcher::onTouchEvent(const FPointerEvent& event, QObject* context) {
  const FGesturePtr gesture = activeGesture();
  if (!gesture) {
    qCDebug(wbVerbose).noquote() << "no active gesture, currentEnableGestureIndex:"
                                 << currentEnableGestureIndex;
    return false;
  }
  qCDebug(wbVerbose).noquote() << "event to gesture" << currentEnableGestureIndex
                               << "dispatchEvent";
  return gesture->dispatchEvent(event, context);
}

bool FGestureDispatcher::setActiveGesture(int index) {
  qDebug().noquote() << "=== active " + QString::number(index);
  // Reselecting the current tool leaves it untouched, so a shape being drawn is not cut off.
  if (index == currentEnableGestureIndex) return false;
  if (const FGesturePtr current = activeGesture()) {
    current->stop();
    // Disabling an enabled gesture stops it a second time, which is why stop() must be repeatable.
    current->setEnable(false);
  }
  if (!isValidIndex(index)) return false;
  currentEnableGestureIndex = index;
  if (const FGesturePtr next = gestures_[index]) {
    next->setEnable(true);
    // Gestures begin enabled, so setEnable(true) does nothing on first selection and this call
    // does the starting.
    next->start();
  }
  return true;
}

void FGestureDispatcher::stopGesture() {
  qDebug().noquote() << "=== stop";
  if (const FGesturePtr current = activeGesture()) {
    current->stop();
    current->setEnable(false);
  }
}

void FGestureDispatcher::attachPage(const std::shared_ptr<FPage>& page) {
  for (const auto& gesture : gestures_) {
    if (gesture) gesture->attachPage(page);
  }
}

void FGestureDispatcher::addGesture(const FGesturePtr& gesture) {
  // The user is cloned at this moment; a user set on the dispatcher later does not reach gestures
  // added earlier.
  if (gesture) gesture->userInfo = userInfo ? userInfo->clone() : nullptr;
  gestures_.push_back(gesture);
}
