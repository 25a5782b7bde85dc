#pragma once

#include <optional>
#include <string>

// What a redo of the history answers; the id as for FUndoActionResult.
struct FRedoActionResult {
  bool success = false;
  std::optional<std::string> actionId;
};
