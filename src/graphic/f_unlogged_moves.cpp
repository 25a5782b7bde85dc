#include "graphic/f_unlogged_moves.h"

#include "model/math_utils.h"

void FUnloggedMoves::add(const std::shared_ptr<FGraphic>& g, const Matrix4& m) {
  if (!g) return;
  Pending& p = pending_[g.get()];
  if (p.graphic.lock() != g) p = Pending{g, Matrix4::identity(), 0};
  p.moves = m * p.moves;
  ++p.count;
}

void FUnloggedMoves::drop(const FGraphic* g, const Matrix4& m) {
  const auto it = pending_.find(g);
  if (it == pending_.end()) return;
  Pending& p = it->second;
  // The last one leaves the exact identity, not what rounding makes of it.
  if (--p.count <= 0 || p.graphic.expired()) {
    pending_.erase(it);
    return;
  }
  // The oldest acts first on the graphic: it is the rightmost factor.
  p.moves = p.moves * MathUtils::getReverseMatrix(m);
}

Matrix4 FUnloggedMoves::under(const FGraphic* g, const Matrix4& m) const {
  const Pending* p = find(g);
  if (!p) return m;
  return p->moves * m * MathUtils::getReverseMatrix(p->moves);
}

const FUnloggedMoves::Pending* FUnloggedMoves::find(const FGraphic* g) const {
  const auto it = pending_.find(g);
  if (it == pending_.end() || it->second.graphic.lock().get() != g) return nullptr;
  return &it->second;
}
