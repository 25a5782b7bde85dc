/*
 * Forgets the undo list, redo list and taken ids together.
 */
#include "action/f_user_action_queue.h"

void FUserActionQueue::clear() {
  ids.clear();
  undoList.clear();
  redoList.clear();
}
