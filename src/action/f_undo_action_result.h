#pragma once

#include <optional>
#include <string>

// What an undo of the history answers: on success the id of the action undone; on a failed undo
// by id the id asked for; on a failed plain undo nothing.
struct FUndoActionResult {
  bool success = false;
  std::optional<std::string> actionId;
};
