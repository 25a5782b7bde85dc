/*
 * Writes the common action keys, with null for a missing id or author and 0 for an unset state,
 * then hands the map to the typed step.
 */
#include "parser/action/f_action_saver.h"

std::optional<Json> FActionSaver::save4Remote(FAction& action) {
  Json map = Json::object();
  map["id"] = action.id ? Json(*action.id) : Json();
  map["type"] = action.getType();
  map["state"] = action.state.value_or(0);
  map["a_u_info"] = action.userInfo ? action.userInfo->toMap() : Json();
  return saveChildToString4Remote(std::move(map), action);
}
