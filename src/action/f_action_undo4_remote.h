#pragma once

#include <optional>
#include <string>

#include "action/f_action.h"

// Carries a local undo to the peers: the id of the action undone. Never in a history.
class FActionUndo4Remote : public FAction {
 public:
  explicit FActionUndo4Remote(const std::shared_ptr<FPage>& page) : FAction(page) {}

  int getType() const override;
  // A peer undoes the target by id, whoever's queue holds it.
  void onAsync() override;

  std::optional<std::string> undoActionId;
};
