/*
 * Turns undo and redo markers into their typed JSON keys and back. The savers get a map that
 * already holds the common action keys and add two ids to it; the loaders build a new marker on
 * the given page. Both loaders read through textOf, so an odd value under these keys does not stop
 * a load.
 */
#include "parser/action/f_action_marker_codecs.h"

#include "action/f_action_redo4_remote.h"
#include "action/f_action_undo4_remote.h"
#include "model/utils.h"

namespace {

Json idOrNull(const std::optional<std::string>& id) { return id ? Json(*id) : Json(); }

// Text as it stands; any other value gives its JSON text, absence or null the empty text.
std::string textOf(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

std::optional<Json> FActionUndoSaver::saveChildToString(Json map, FAction& action) {
  const auto* marker = dynamic_cast<FActionUndo4Remote*>(&action);
  if (!marker) return Json::object();
  map["g_undo_id"] = idOrNull(marker->id);
  // An unset action id is written as an empty text, while the marker's own id is written as null.
  map["g_undo_action_id"] = marker->undoActionId.value_or("");
  return map;
}

FActionPtr FActionUndoLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto marker = std::make_shared<FActionUndo4Remote>(page);
  marker->isSend2Remote = true;
  // textOf turns the null written for an unset id into an empty text, so this step sets the id
  // rather than leaving it unset.
  marker->id = textOf(map, "g_undo_id");
  marker->undoActionId = textOf(map, "g_undo_action_id");
  return marker;
}

std::optional<Json> FActionRedoSaver::saveChildToString(Json map, FAction& action) {
  const auto* marker = dynamic_cast<FActionRedo4Remote*>(&action);
  if (!marker) return std::nullopt;
  map["g_redo_id"] = idOrNull(marker->id);
  map["g_redo_action_id"] = marker->redoActionId.value_or("");
  return map;
}

FActionPtr FActionRedoLoader::loadChildToAction(const Json& map, const FPagePtr& page) {
  auto marker = std::make_shared<FActionRedo4Remote>(page);
  marker->isSend2Remote = true;
  marker->id = textOf(map, "g_redo_id");
  marker->redoActionId = textOf(map, "g_redo_action_id");
  return marker;
}
