#pragma once

#include <optional>

#include "action/f_action.h"
#include "model/json_types.h"

// Writes an action as the action object peers read: id, type, state and author, then the typed
// keys of the action's own codec.
class FActionSaver {
 public:
  virtual ~FActionSaver() = default;

  std::optional<Json> save4Remote(FAction& action);

 protected:
  // The typed step; most codecs simply add their keys.
  virtual std::optional<Json> saveChildToString4Remote(Json map, FAction& action) {
    return saveChildToString(std::move(map), action);
  }
  virtual std::optional<Json> saveChildToString(Json map, FAction& action) = 0;
};
