/*
 * Builds the code-to-name map from the same macro list that defines the codes, so the two cannot
 * drift apart. Until initialize runs, nameOf(5) gives "UNKNOWN-5".
 */
#include "action/f_action_type.h"

namespace {

struct ActionEntry {
  int code;
  const char* name;
};

#define WB_ACTION_ENTRY(n) {FActionType::n, #n},
constexpr ActionEntry kActionEntries[] = {WB_F_ACTION_TYPES(WB_ACTION_ENTRY)};
#undef WB_ACTION_ENTRY

// Codes are appended: the first and the last of the original codes keep their places.
static_assert(FActionType::action_drawtrace == 0);
// An entry inserted earlier in the list would shift this code to 68 and stop the build.
static_assert(FActionType::action_recognize_text == 67);

std::map<int, std::string>& actionNameMap() {
  static std::map<int, std::string> map;
  return map;
}

}  // namespace

void FActionType::initialize() {
  auto& map = actionNameMap();
  // Makes a repeated initialize start from an empty map.
  map.clear();
  for (const ActionEntry& e : kActionEntries) map[e.code] = e.name;
}

const std::map<int, std::string>& FActionType::names() { return actionNameMap(); }

std::string FActionType::nameOf(int code) {
  const auto& map = actionNameMap();
  const auto it = map.find(code);
  return it == map.end() ? "UNKNOWN-" + std::to_string(code) : it->second;
}

void FActionType::reset() { actionNameMap().clear(); }
