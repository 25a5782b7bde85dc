/*
 * Describes a deletion to the base drawer as a table of hooks and redraw tasks, and supplies the
 * action and graphics that the base works on.
 */
#include "painter/f_action_drawer/f_action_delete_drawer.h"

#include "action/f_action_delete.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionDeleteDrawer::FActionDeleteDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  // The start row names no redraw, so the base stops after its hook and leaves the picture alone.
  setPhases({
      {.code = T::delete_start, .hook = &FAction::updateStart},
      {.code = T::delete_end, .hook = &FAction::updateEnd, .redraw = FDrawerType::end},
      {.code = T::delete_undo, .hook = &FAction::updateUndo, .redraw = FDrawerType::undo},
      {.code = T::delete_redo, .hook = &FAction::updateRedo, .redraw = FDrawerType::redo},
  });
}

FActionPtr FActionDeleteDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  return message.getActionAs<FActionDelete>();
}

const std::vector<FGraphicPtr>* FActionDeleteDrawer::graphicsOf(const FAction& action) const {
  // Points into the action, so the list is valid only while the action lives.
  return &static_cast<const FActionDelete&>(action).graphics;
}
