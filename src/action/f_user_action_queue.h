#pragma once

#include <set>
#include <string>
#include <vector>

#include "action/f_action.h"

// One author's history on one page.
class FUserActionQueue {
 public:
  // Oldest first: the last one is the next to undo.
  std::vector<FActionPtr> undoList;
  // The first one is the next to redo.
  std::vector<FActionPtr> redoList;
  // Ids taken by addAction and not dropped by removeAction; undo and redo leave it alone.
  std::set<std::string> ids;

  void clear();
};
