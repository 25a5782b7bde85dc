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

bool FUnloggedHides::keepHidden(const std::shared_ptr<FGraphic>& g) {
  // The first of them in the log hides it after the peer's step; those after it find it hidden.
  for (const auto& s : steps_) {
    const auto action = s.action.lock();
    FHiddenGraphics* hidden = action ? action->hiddenGraphics() : nullptr;
    if (hidden && hidden->takeIfHiding(g)) return true;
  }
  return false;
}
