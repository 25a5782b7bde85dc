/*
 * Keeps, for each graphic, a count of waiting recolours and the colour beneath them.
 */
#include "graphic/f_unlogged_colours.h"

void FUnloggedColours::add(const std::shared_ptr<FGraphic>& g, const Json& before) {
  if (!g) return;
  Pending& p = pending_[g.get()];
  // An entry just created has an empty weak pointer, so it is filled here too. A live entry keeps
  // its logged colour and ignores `before`.
  if (p.graphic.lock() != g) p = Pending{g, before, 0};
  ++p.count;
}

void FUnloggedColours::drop(const FGraphic* g) {
  const auto it = pending_.find(g);
  if (it == pending_.end()) return;
  // After two adds, the first drop leaves a count of 1 and the second erases the entry.
  if (--it->second.count <= 0 || it->second.graphic.expired()) pending_.erase(it);
}

FUnloggedColours::Pending* FUnloggedColours::find(const FGraphic* g) {
  const auto it = pending_.find(g);
  if (it == pending_.end() || it->second.graphic.lock().get() != g) return nullptr;
  return &it->second;
}

std::optional<Json> FUnloggedColours::loggedOf(const FGraphic* g) const {
  const auto it = pending_.find(g);
  if (it == pending_.end() || it->second.graphic.lock().get() != g) return std::nullopt;
  return it->second.logged;
}

bool FUnloggedColours::logged(const FGraphic* g, const Json& color) {
  Pending* p = find(g);
  if (!p) return false;
  p->logged = color;
  return true;
}
