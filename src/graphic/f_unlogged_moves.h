#pragma once

#include <memory>
#include <unordered_map>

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
  void clear() { pending_.clear(); }

 private:
  struct Pending {
    std::weak_ptr<FGraphic>
        graphic;    // the key's own, so that a new graphic at its address is not it
    Matrix4 moves;  // the latest first
    int count = 0;
  };
  const Pending* find(const FGraphic* g) const;
  std::unordered_map<const FGraphic*, Pending> pending_;
};
