#include "gesture/f_gesture_set.h"

#include "gesture/f_gesture_pen_strokes.h"
#include "gesture/f_gesture_select.h"
#include "model/user_manager.h"
#include "ui/selectedbar/selected_graphic_controller.h"

std::vector<FGesturePtr> makeBoardGestureSet(QObject* viewContext,
                                             SelectedGraphicController* controller) {
  std::vector<FGesturePtr> set(kGestureCount);
  set[kTraceGestureIndex] = std::make_shared<FGestureDrawTrace>();
  set[kPenGestureIndex] = std::make_shared<FGestureMultiTouch>();
  auto select = std::make_shared<FGestureSelect>(viewContext);
  if (controller) select->addListener(controller);
  set[kSelectGestureIndex] = select;
  return set;
}

void registerBoardGestureSet() { UserManager::setGestureSetFactory(&makeBoardGestureSet); }
