#include "action/f_unlogged_hides.h"

#include <algorithm>

#include "action/f_action.h"
#include "action/f_hidden_graphics.h"

void FUnloggedHides::add(uint64_t serial, const std::shared_ptr<FAction>& step) {
  if (step && step->hiddenGraphics()) steps_.push_back({serial, step});
}

void FUnloggedHides::dropUpTo(uint64_t serial) {
  std::erase_if(steps_, [&](const Step& s) { return s.serial <= serial || s.action.expired(); });
}

bool FUnloggedHides::giveUp(const FGraphic* g) {
  for (const auto& s : steps_) {
    const auto action = s.action.lock();
    FHiddenGraphics* hidden = action ? action->hiddenGraphics() : nullptr;
    if (hidden && hidden->giveUp(g)) return true;
  }
  return false;
}

bool FUnloggedHides::showsAgainAfter(const FGraphic* g) const {
  for (auto s = steps_.rbegin(); s != steps_.rend(); ++s) {
    const auto action = s->action.lock();
    const FHiddenGraphics* hidden = action ? action->hiddenGraphics() : nullptr;
    const int touched = hidden ? hidden->lastTouched(g) : 0;
    if (touched == 0) continue;
    if (touched > 0) return false;
    // It shows what its action's last hide took. When that hide waits too, it runs after the
    // peer's step on the other boards, and took nothing the peer's step hid.
    return std::none_of(std::next(s), steps_.rend(),
                        [&](const Step& earlier) { return earlier.action.lock() == action; });
  }
  return false;
}

bool FUnloggedHides::keepHidden(const std::shared_ptr<FGraphic>& g) {
  // The first of them in the log hides it after the peer's step; those after it find it hidden.
  for (const auto& s : steps_) {
    const auto action = s.action.lock();
    FHiddenGraphics* hidden = action ? action->hiddenGraphics() : nullptr;
    if (hidden && hidden->takeIfHiding(g)) return true;
  }
  return false;
}
