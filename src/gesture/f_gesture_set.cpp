#include "gesture/f_gesture_set.h"

#include "gesture/f_gesture_pen_strokes.h"
#include "gesture/f_gesture_select.h"
#include "model/user_manager.h"

std::vector<FGesturePtr> makeBoardGestureSet(QObject* viewContext, SelectedGraphicController*) {
  std::vector<FGesturePtr> set(kGestureCount);
  set[kTraceGestureIndex] = std::make_shared<FGestureDrawTrace>();
  set[kPenGestureIndex] = std::make_shared<FGestureMultiTouch>();
  set[kSelectGestureIndex] = std::make_shared<FGestureSelect>(viewContext);
  return set;
}

void registerBoardGestureSet() { UserManager::setGestureSetFactory(&makeBoardGestureSet); }
