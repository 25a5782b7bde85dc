/*
 * Fills the base drawer's table with three codes, pairing a hook of the action with the redraw
 * task that follows it. The base finds the row, runs the hook and records the picture from the
 * graphics list supplied here. After the clear itself one more step shortens that list, so a later
 * undo or redo records from what is left in it.
 */
#include "painter/f_action_drawer/f_action_clear_all_drawer.h"

#include "action/f_action_clear_all.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionClearAllDrawer::FActionClearAllDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  setPhases({
      {.code = T::clear_all,
       .logText = "clear-all drawer: clear",
       .hook = &FAction::updateEnd,
       .redraw = FDrawerType::end},
      {.code = T::clear_undo,
       .logText = "clear-all drawer: undo",
       .hook = &FAction::updateUndo,
       .redraw = FDrawerType::undo},
      {.code = T::clear_redo,
       .logText = "clear-all drawer: redo",
       .hook = &FAction::updateRedo,
       .redraw = FDrawerType::redo},
  });
}

FActionPtr FActionClearAllDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  return message.getActionAs<FActionClearAll>();
}

const std::vector<FGraphicPtr>* FActionClearAllDrawer::graphicsOf(const FAction& action) const {
  return &static_cast<const FActionClearAll&>(action).graphics;
}

void FActionClearAllDrawer::redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                                        const std::optional<QRectF>& area) {
  // Goes before the erase because it reads the same list; with the labels already gone, they would
  // be missing from the graphics recorded again.
  FActionNormalDrawer::redrawPhase(phase, action, area);
  // Labels retire on their own clock: an undo must not bring back ones that were due.
  if (phase.code != T::clear_all) return;
  std::erase_if(static_cast<FActionClearAll&>(*action).graphics,
                [](const FGraphicPtr& g) { return g->layerKind == FGraphic::kLayerNameLabel; });
}
