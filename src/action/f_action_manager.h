#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "action/f_redo_action_result.h"
#include "action/f_undo_action_result.h"

class FPage;

// A page's history of actions. For now one undo list and one redo list for every author; the
// per-author queues, the availability reports and the send hand-off replace this.
class FActionManager {
 public:
  explicit FActionManager(FPage* page) : page(page) {}

  void addAction(const FActionPtr& action);
  void removeAction(const FActionPtr& action);
  // Undo or redo the action with that id, whoever its author.
  FUndoActionResult undoActionById(const std::string& id);
  FRedoActionResult redoActionById(const std::string& id);
  FActionPtr getActionById(const std::optional<std::string>& id) const;
  // Undo list, then redo list.
  std::vector<FActionPtr> getActions() const;

  FPage* page;  // the owner

 private:
  std::vector<FActionPtr> undoList_;
  std::vector<FActionPtr> redoList_;
};
