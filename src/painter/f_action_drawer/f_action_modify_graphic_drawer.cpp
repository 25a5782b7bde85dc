/*
 * Describes property changes to the base drawer as a table and names the graphics to record again.
 * The change shows while it is being made: the doing row runs the hook and redraws, and undo and
 * redo do the same with their own hooks.
 */
#include "painter/f_action_drawer/f_action_modify_graphic_drawer.h"

#include "action/f_action_modify_graphic.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionModifyGraphicDrawer::FActionModifyGraphicDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  // The start and end rows have neither hook nor redraw, so those messages are logged and alter
  // nothing.
  setPhases({
      {.code = T::modifygraphic_start, .logText = "modify drawer: start"},
      {.code = T::modifygraphic_doing,
       .logText = "modify drawer: doing",
       .hook = &FAction::updateDoing,
       .redraw = FDrawerType::modify},
      {.code = T::modifygraphic_end, .logText = "modify drawer: end"},
      {.code = T::modifygraphic_undo,
       .logText = "modify drawer: undo",
       .hook = &FAction::updateUndo,
       .redraw = FDrawerType::undo},
      {.code = T::modifygraphic_redo,
       .logText = "modify drawer: redo",
       .hook = &FAction::updateRedo,
       .redraw = FDrawerType::redo},
  });
}

FActionPtr FActionModifyGraphicDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  return message.getActionAs<FActionModifyGraphic>();
}

// A change of order moves nothing, so the area the graphics cover is what has to be recorded.
const std::vector<FGraphicPtr>* FActionModifyGraphicDrawer::graphicsOf(
    const FAction& action) const {
  // Null when the action holds no list. The base then skips both the recording and the redraw
  // task, although the hook has already run.
  return static_cast<const FActionModifyGraphic&>(action).graphics.get();
}
