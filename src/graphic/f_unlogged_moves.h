#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/matrix4.h"

class FGraphic;

// This board's own moves of graphics (transforms, their undos and redos) that the session's log
// has not given back yet. A peer's move that the log brings meanwhile was stored before them, so
// every other board applies it first: here it is applied under them, U * P * U^-1, which gives
// the graphic the matrix it has in the log's order.
class FUnloggedMoves {
 public:
  // Another of this board's moves sent: pending := m * pending.
  void add(const std::shared_ptr<FGraphic>& g, const Matrix4& m);
  // The oldest pending move of g, m, is in the log now.
  void drop(const FGraphic* g, const Matrix4& m);
  // A peer's matrix m as this board applies it to g now.
  Matrix4 under(const FGraphic* g, const Matrix4& m) const;
  // What g's pending moves did to it; none when none waits.
  std::optional<Matrix4> pendingOf(const FGraphic* g) const;
  // A copy of this board's own, placed by `offset` over its source, that the log does not hold
  // yet: in the log's order a peer's move of the source that arrives meanwhile came before it, so
  // it moves the copy too. Answers the copy's pending move, to drop once the copy is logged.
  Matrix4 addCopy(const std::shared_ptr<FGraphic>& source, const std::shared_ptr<FGraphic>& copy,
                  const Matrix4& offset);
  // The copy is in the log now: its source's moves no longer reach it.
  void dropCopy(const FGraphic* copy);
  // The unlogged copies of g still alive.
  std::vector<std::shared_ptr<FGraphic>> copiesOf(const FGraphic* g) const;
  void clear() {
    pending_.clear();
    copies_.clear();
  }

 private:
  struct Pending {
    std::weak_ptr<FGraphic>
        graphic;    // the key's own, so that a new graphic at its address is not it
    Matrix4 moves;  // the latest first
    int count = 0;
  };
  const Pending* find(const FGraphic* g) const;
  std::unordered_map<const FGraphic*, Pending> pending_;
  struct Copies {
    std::weak_ptr<FGraphic> source;
    std::vector<std::weak_ptr<FGraphic>> copies;
  };
  std::unordered_map<const FGraphic*, Copies> copies_;  // by source
};
