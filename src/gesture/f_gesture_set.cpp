#include "gesture/f_gesture_set.h"

#include "model/user_manager.h"

std::vector<FGesturePtr> makeBoardGestureSet(QObject*, SelectedGraphicController*) {
  std::vector<FGesturePtr> set(kGestureCount);
  return set;
}

void registerBoardGestureSet() { UserManager::setGestureSetFactory(&makeBoardGestureSet); }
