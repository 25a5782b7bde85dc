/*
 * Replays an undo by id: onAsync passes undoActionId to the page's action manager, or an empty
 * string without one.
 */
#include "action/f_action_undo4_remote.h"

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "page/f_page.h"

int FActionUndo4Remote::getType() const { return FActionType::action_undo; }

void FActionUndo4Remote::onAsync() {
  const auto p = getPage();
  if (!p || !p->actionManager) return;
  p->actionManager->undoActionById(undoActionId.value_or(""));
}
