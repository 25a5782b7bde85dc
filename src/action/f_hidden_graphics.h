#pragma once

#include <vector>

#include "graphic/f_graphic.h"

// What a hiding action (a deletion, an erasure, a clear, the undo of a drawing) took from view,
// so that its undo shows those again and not one another action had hidden before it: a peer's
// deletion that the log holds before a received clear stays in force when the clear is undone,
// or when a drawing's undo is redone, on every board alike.
class FHiddenGraphics {
 public:
  // Hides `graphics`, remembering those shown until now, or all of them with `all` (the
  // eraser's own sweep, which hides what it touches as it goes).
  void hide(const std::vector<FGraphicPtr>& graphics, bool all = false) {
    // Hidden again without an undo between (a replay of the same step): what it took stays.
    if (!hiding_) {
      taken_.clear();
      for (const auto& g : graphics)
        if (g && (all || g->shown)) taken_.push_back(g);
      hiding_ = true;
    }
    for (const auto& g : graphics)
      if (g) g->shown = false;
  }

  // Shows what the last hide took from view; all of `graphics` when it hid nothing here yet.
  void showAgain(const std::vector<FGraphicPtr>& graphics) {
    for (const auto& g : hiding_ ? taken_ : graphics)
      if (g) g->shown = true;
    clear();
  }

  void clear() {
    hiding_ = false;
    taken_.clear();
  }

 private:
  bool hiding_ = false;
  std::vector<FGraphicPtr> taken_;
};
