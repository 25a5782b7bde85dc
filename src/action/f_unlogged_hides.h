#pragma once

#include <cstdint>
#include <deque>
#include <memory>

class FAction;
class FGraphic;

// This board's own steps that hide or show graphics again (a deletion, an erasure, a clear, an
// undo or redo) sent and not yet given back by the session's log. A peer's step that the log
// brings meanwhile lies before them there, so it must act as on every other board, where it ran
// first: what it hides it takes from them, and what it shows again that one of them hides stays
// hidden, taken by that step.
class FUnloggedHides {
 public:
  // `step` is the action whose hidden graphics the sent step changed; `serial` the send's turn.
  void add(uint64_t serial, const std::shared_ptr<FAction>& step);
  // Every step sent up to `serial` is in the log now.
  void dropUpTo(uint64_t serial);
  void clear() { steps_.clear(); }
  bool empty() const { return steps_.empty(); }

  // A peer's step hides g, which is hidden already: the waiting step that took g gives it up;
  // true when one did.
  bool giveUp(const FGraphic* g);
  // A peer's step hides g: true when the last waiting step that touches g shows again what a
  // hide the log holds already took, so that g ends shown, as on every other board, where that
  // step runs after the peer's.
  bool showsAgainAfter(const FGraphic* g) const;
  // A peer's step shows g again: true when a waiting step hides g, which it then takes.
  bool keepHidden(const std::shared_ptr<FGraphic>& g);

 private:
  struct Step {
    uint64_t serial = 0;
    std::weak_ptr<FAction> action;
  };
  std::deque<Step> steps_;
};
