#include "action/f_action_manager.h"

#include <algorithm>

void FActionManager::addAction(const FActionPtr& action) {
  if (!action || !action->userInfo) return;
  undoList_.push_back(action);
}

void FActionManager::removeAction(const FActionPtr& action) {
  auto drop = [&](std::vector<FActionPtr>& list) {
    const auto it = std::find(list.begin(), list.end(), action);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  if (!drop(undoList_)) drop(redoList_);
}

FUndoActionResult FActionManager::undoActionById(const std::string& id) {
  const auto it = std::find_if(undoList_.rbegin(), undoList_.rend(),
                               [&](const FActionPtr& a) { return a->id == id; });
  if (it == undoList_.rend()) return {false, id};
  FActionPtr action = *it;
  undoList_.erase(std::next(it).base());
  action->undo();
  redoList_.insert(redoList_.begin(), action);
  return {true, action->id};
}

FRedoActionResult FActionManager::redoActionById(const std::string& id) {
  const auto it = std::find_if(redoList_.begin(), redoList_.end(),
                               [&](const FActionPtr& a) { return a->id == id; });
  if (it == redoList_.end()) return {false, id};
  FActionPtr action = *it;
  redoList_.erase(it);
  action->redo();
  undoList_.push_back(action);
  return {true, action->id};
}

FActionPtr FActionManager::getActionById(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  for (const auto* list : {&undoList_, &redoList_}) {
    for (const auto& a : *list)
      if (a->id == id) return a;
  }
  return nullptr;
}

std::vector<FActionPtr> FActionManager::getActions() const {
  std::vector<FActionPtr> all = undoList_;
  all.insert(all.end(), redoList_.begin(), redoList_.end());
  return all;
}
