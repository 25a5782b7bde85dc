#include "graphic/f_graphic_type.h"

namespace {
std::map<int, std::string>& table() {
  static std::map<int, std::string> t;
  return t;
}
}  // namespace

void FGraphicType::initialize() {
  struct Code {
    int* field;
    int value;
    const char* name;
  };
  // 42 is shared by typeNewNote and typeNameLabel (the table answers the latter); 45 by the
  // capsule's two constants, of which the table lists one.
#define WB_GRAPHIC_CODE(name, code) {&name, code, #name},
  const Code codes[] = {WB_F_GRAPHIC_TYPES(WB_GRAPHIC_CODE)};
#undef WB_GRAPHIC_CODE
  auto& t = table();
  t.clear();
  for (const auto& c : codes) {
    *c.field = c.value;
    t[c.value] = c.name;
  }
  typeCapsule = typeCapsuleRect;
}

const std::map<int, std::string>& FGraphicType::names() { return table(); }

std::string FGraphicType::nameOf(int type) {
  const auto it = table().find(type);
  return it != table().end() ? it->second : "UNKNOWN-" + std::to_string(type);
}
