/*
 * Builds the board's gestures and registers the functions that create them with UserManager.
 * makeBoardGestureSet returns a vector whose positions are the tool indices, and the registered
 * addGestures hands its entries to a dispatcher in that order, after giving the dispatcher the
 * local user.
 */
#include "gesture/f_gesture_set.h"

#include "gesture/f_gesture_dispatcher.h"
#include "gesture/f_gesture_draw_shapes.h"
#include "gesture/f_gesture_pen_strokes.h"
#include "gesture/f_gesture_rect_erasure.h"
#include "gesture/f_gesture_select.h"
#include "gesture/f_gesture_text_input.h"
#include "graphic/f_shape_kinds.h"
#include "model/user_manager.h"

std::vector<FGesturePtr> makeBoardGestureSet(QObject* viewContext,
                                             FGestureSelectListener* selectListener) {
  // Sized up front so that slots can be filled in any order; one that nothing fills stays null.
  std::vector<FGesturePtr> set(kGestureCount);
  set[kTraceGestureIndex] = std::make_shared<FGestureDrawTrace>();
  set[kPenGestureIndex] = std::make_shared<FGestureMultiTouch>();
// Expanded once for each shape kind: Name completes the class name and gesture is the slot. A new
// kind therefore needs a matching FGestureDraw class and an index below kGestureCount.
#define WB_ADD_SHAPE_GESTURE(Name, Graphic, graphicType, actionType, gesture, ...) \
  set[gesture] = std::make_shared<FGestureDraw##Name>();
  WB_SHAPE_KINDS(WB_ADD_SHAPE_GESTURE)
#undef WB_ADD_SHAPE_GESTURE
  auto select = std::make_shared<FGestureSelect>(viewContext);
  if (selectListener) select->addListener(selectListener);
  set[kSelectGestureIndex] = select;
  set[kRectErasureGestureIndex] = std::make_shared<FGestureRectErasure>();
  set[kTextGestureIndex] = std::make_shared<FGestureTextInput>(viewContext);
  return set;
}

void registerBoardGestureSet() {
  UserManager::setGestureSetFactory(
      {.makeDispatcher = [] { return std::make_shared<FGestureDispatcher>(); },
       .addGestures =
           [](FGestureDispatcher& dispatcher, const FUserInfoPtr& localUser, QObject* viewContext,
              FGestureSelectListener* selectListener) {
             dispatcher.userInfo = localUser;
             // All gestures are created first, then added in tool-index order.
             for (const auto& g : makeBoardGestureSet(viewContext, selectListener))
               dispatcher.addGesture(g);
           }});
}
