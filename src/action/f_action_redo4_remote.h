#pragma once

#include <optional>
#include <string>

#include "action/f_action.h"

// Carries a local redo to the peers: the id of the action redone. Never in a history.
class FActionRedo4Remote : public FAction {
 public:
  explicit FActionRedo4Remote(const std::shared_ptr<FPage>& page) : FAction(page) {}

  int getType() const override;
  void onAsync() override;

  std::optional<std::string> redoActionId;
};
