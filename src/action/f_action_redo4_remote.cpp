/*
 * Replays a redo by id: onAsync passes redoActionId to the page's action manager, or an empty
 * string without one.
 */
#include "action/f_action_redo4_remote.h"

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "page/f_page.h"

int FActionRedo4Remote::getType() const { return FActionType::action_redo; }

void FActionRedo4Remote::onAsync() {
  const auto p = getPage();
  if (!p || !p->actionManager) return;
  p->actionManager->redoActionById(redoActionId.value_or(""));
}
