#include "action/f_action_type.h"

#include <iterator>

namespace {

struct Entry {
  int code;
  const char* name;
};

#define WB_ACTION_ENTRY(n) {FActionType::n, #n},
constexpr Entry kEntries[] = {WB_F_ACTION_TYPES(WB_ACTION_ENTRY)};
#undef WB_ACTION_ENTRY

static_assert(std::size(kEntries) == 68, "68 action codes");
static_assert(FActionType::action_drawtrace == 0);
static_assert(FActionType::action_recognize_text == 67, "67 is the last code");

std::map<int, std::string>& nameMap() {
  static std::map<int, std::string> map;
  return map;
}

}  // namespace

void FActionType::initialize() {
  auto& map = nameMap();
  map.clear();
  for (const Entry& e : kEntries) map[e.code] = e.name;
}

const std::map<int, std::string>& FActionType::names() { return nameMap(); }

std::string FActionType::nameOf(int code) {
  const auto& map = nameMap();
  const auto it = map.find(code);
  return it == map.end() ? "UNKNOWN-" + std::to_string(code) : it->second;
}

void FActionType::reset() { nameMap().clear(); }
