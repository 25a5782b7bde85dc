#pragma once

#include <algorithm>
#include <vector>

#include "action/f_unlogged_hides.h"
#include "graphic/f_graphic.h"

// What a hiding action (a deletion, an erasure, a clear, the undo of a drawing) took from view,
// so that its undo shows those again and not one another action had hidden before it: a peer's
// deletion that the log holds before a received clear stays in force when the clear is undone,
// or when a drawing's undo is redone, on every board alike.
class FHiddenGraphics {
 public:
  // Hides `graphics`, remembering those shown until now, or all of them with `all` (the
  // eraser's own sweep, which hides what it touches as it goes). `waiting` are this board's
  // steps the log holds after this one, a peer's: what they hid this one takes.
  void hide(const std::vector<FGraphicPtr>& graphics, FUnloggedHides* waiting = nullptr,
            bool all = false) {
    // Hidden again without an undo between (a replay of the same step): what it took stays.
    if (!hiding_) {
      taken_.clear();
      for (const auto& g : graphics) {
        const bool given = g && waiting && !g->shown && waiting->giveUp(g.get());
        if (g && (given || all || g->shown)) taken_.push_back(g);
      }
      covered_ = graphics;
      hiding_ = true;
    }
    for (const auto& g : graphics)
      if (g) g->shown = false;
  }

  // Shows what the last hide took from view; all of `graphics` when it hid nothing here yet.
  // What one of `waiting` hides stays hidden.
  void showAgain(const std::vector<FGraphicPtr>& graphics, FUnloggedHides* waiting = nullptr) {
    for (const auto& g : hiding_ ? taken_ : graphics)
      if (g && !(waiting && waiting->keepHidden(g))) g->shown = true;
    clear();
  }

  void clear() {
    hiding_ = false;
    taken_.clear();
    covered_.clear();
  }

  // A peer's step, before this one in the log, hides g: this one took g, and gives it up.
  bool giveUp(const FGraphic* g) {
    const auto it = std::find_if(taken_.begin(), taken_.end(),
                                 [&](const FGraphicPtr& t) { return t.get() == g; });
    if (!hiding_ || it == taken_.end()) return false;
    taken_.erase(it);
    return true;
  }

  // A peer's step, before this one in the log, shows g again: when this one hides g it takes g.
  bool takeIfHiding(const FGraphicPtr& g) {
    if (!hiding_ || std::find(covered_.begin(), covered_.end(), g) == covered_.end()) return false;
    if (std::find(taken_.begin(), taken_.end(), g) == taken_.end()) taken_.push_back(g);
    return true;
  }

 private:
  bool hiding_ = false;
  std::vector<FGraphicPtr> taken_;
  std::vector<FGraphicPtr> covered_;  // what the last hide hid
};
