/*
 * Builds a table from message code to name out of one macro list, so codes and names cannot drift
 * apart. The table starts empty: until initialize() has run, and again after reset(), nameOf()
 * answers "UNKNOWN" for every code.
 */
#include "message/trn_drawer_message_type.h"

#include <utility>

namespace {

struct Entry {
  int code;
  const char* name;
};

#define WB_TRN_ENTRY(n) {TRNDrawerMessageType::n, #n},
#define WB_TRN_ENTRY_SAME(n, other) WB_TRN_ENTRY(n)
constexpr Entry kEntries[] = {WB_TRN_DRAWER_MESSAGE_TYPES(WB_TRN_ENTRY, WB_TRN_ENTRY_SAME)};
#undef WB_TRN_ENTRY
#undef WB_TRN_ENTRY_SAME

// Codes are appended: these keep their places.
static_assert(TRNDrawerMessageType::redraw == 0);
static_assert(TRNDrawerMessageType::drawtext_namelabel_add == 337);
static_assert(TRNDrawerMessageType::clear_all_namelabel_data == 337);
static_assert(TRNDrawerMessageType::cancel_select_status == 341);

std::map<int, std::string>& nameMap() {
  static std::map<int, std::string> map;
  return map;
}

}  // namespace

void TRNDrawerMessageType::initialize() {
  auto& map = nameMap();
  map.clear();
  // Codes can be shared, and the later entry of the list then gives the name: 337 is both
  // drawtext_namelabel_add and clear_all_namelabel_data.
  for (const Entry& e : kEntries) map[e.code] = e.name;
}

std::string TRNDrawerMessageType::nameOf(int code) {
  const auto& map = nameMap();
  const auto it = map.find(code);
  return it == map.end() ? std::string("UNKNOWN") : it->second;
}

const std::map<int, std::string>& TRNDrawerMessageType::names() { return nameMap(); }

void TRNDrawerMessageType::reset() { nameMap().clear(); }
