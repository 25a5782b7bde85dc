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
    // What a waiting step shows again after this one stays shown, as it ends on every other board.
    std::vector<const FGraphic*> outlasting;
    if (waiting)
      for (const auto& g : graphics)
        if (g && waiting->showsAgainAfter(g.get())) outlasting.push_back(g.get());
    const auto outlasts = [&](const FGraphicPtr& g) {
      return std::find(outlasting.begin(), outlasting.end(), g.get()) != outlasting.end();
    };
    // Hidden again without an undo between (a replay of the same step): what it took stays.
    if (!hiding_) {
      taken_.clear();
      for (const auto& g : graphics) {
        if (!g || outlasts(g)) continue;
        const bool given = waiting && !g->shown && waiting->giveUp(g.get());
        if (given || all || g->shown) taken_.push_back(g);
      }
      covered_ = graphics;
      shownAgain_.clear();
      hiding_ = true;
    }
    for (const auto& g : graphics)
      if (g && !outlasts(g)) g->shown = false;
  }

  // Shows what the last hide took from view; all of `graphics` when it hid nothing here yet.
  // What one of `waiting` hides stays hidden.
  void showAgain(const std::vector<FGraphicPtr>& graphics, FUnloggedHides* waiting = nullptr) {
    std::vector<FGraphicPtr> shown;
    for (const auto& g : hiding_ ? taken_ : graphics) {
      if (!g || (waiting && waiting->keepHidden(g))) continue;
      g->shown = true;
      shown.push_back(g);
    }
    clear();
    shownAgain_ = std::move(shown);
  }

  void clear() {
    hiding_ = false;
    taken_.clear();
    covered_.clear();
    shownAgain_.clear();
  }

  // A peer's step, before this one in the log, hides g: this one took g, and gives it up.
  bool giveUp(const FGraphic* g) {
    const auto it = std::find_if(taken_.begin(), taken_.end(),
                                 [&](const FGraphicPtr& t) { return t.get() == g; });
    if (!hiding_ || it == taken_.end()) return false;
    taken_.erase(it);
    return true;
  }

  // Whether this one's last step touched g: 1 when it hid g, -1 when it showed g again, else 0.
  int lastTouched(const FGraphic* g) const {
    const auto has = [&](const std::vector<FGraphicPtr>& list) {
      return std::any_of(list.begin(), list.end(),
                         [&](const FGraphicPtr& t) { return t.get() == g; });
    };
    if (hiding_) return has(covered_) ? 1 : 0;
    return has(shownAgain_) ? -1 : 0;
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
  std::vector<FGraphicPtr> covered_;     // what the last hide hid
  std::vector<FGraphicPtr> shownAgain_;  // what the last showAgain showed
};
