/*
 * Keeps two tables keyed by graphic address: the product of the moves still waiting, and the
 * copies still waiting for their log entry. Weak pointers beside the keys show whether an entry
 * still belongs to the graphic asked about, and keep nothing alive.
 */
#include "graphic/f_unlogged_moves.h"

#include <algorithm>

#include "model/math_utils.h"

void FUnloggedMoves::add(const std::shared_ptr<FGraphic>& g, const Matrix4& m) {
  if (!g) return;
  Pending& p = pending_[g.get()];
  if (p.graphic.lock() != g) p = Pending{g, Matrix4::identity(), 0};
  p.moves = m * p.moves;
  ++p.count;
}

// Drops must follow the order of the adds, each with the matrix it was added with. After adding A
// and then B, moves is B * A; dropping A leaves B * A * A^-1 = B.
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
  // If G is the matrix before the pending moves U, the graphic stands at U * G, and this result
  // times U * G is U * m * G.
  return p->moves * m * MathUtils::getReverseMatrix(p->moves);
}

const FUnloggedMoves::Pending* FUnloggedMoves::find(const FGraphic* g) const {
  const auto it = pending_.find(g);
  if (it == pending_.end() || it->second.graphic.lock().get() != g) return nullptr;
  return &it->second;
}

std::optional<Matrix4> FUnloggedMoves::pendingOf(const FGraphic* g) const {
  const Pending* p = find(g);
  if (!p) return std::nullopt;
  return p->moves;
}

Matrix4 FUnloggedMoves::addCopy(const std::shared_ptr<FGraphic>& source,
                                const std::shared_ptr<FGraphic>& copy, const Matrix4& offset) {
  if (!source || !copy) return Matrix4::identity();
  // The copy is its source's picture moved by the offset: what is pending on the source, it
  // carries too.
  const Matrix4 m = offset * pendingOf(source.get()).value_or(Matrix4::identity());
  // The copy gets one pending move of its own, so a single drop with the returned matrix settles
  // it.
  add(copy, m);
  Copies& c = copies_[source.get()];
  if (c.source.lock() != source) c = Copies{source, {}};
  c.copies.push_back(copy);
  return m;
}

void FUnloggedMoves::dropCopy(const FGraphic* copy) {
  // The caller does not name the source, so every list is searched; dead copies and emptied or
  // expired entries go in the same pass.
  for (auto it = copies_.begin(); it != copies_.end();) {
    auto& list = it->second.copies;
    std::erase_if(list, [&](const std::weak_ptr<FGraphic>& c) {
      const auto g = c.lock();
      return !g || g.get() == copy;
    });
    it = list.empty() || it->second.source.expired() ? copies_.erase(it) : std::next(it);
  }
}

std::vector<std::shared_ptr<FGraphic>> FUnloggedMoves::copiesOf(const FGraphic* g) const {
  std::vector<std::shared_ptr<FGraphic>> out;
  const auto it = copies_.find(g);
  if (it == copies_.end() || it->second.source.lock().get() != g) return out;
  for (const auto& c : it->second.copies)
    if (const auto copy = c.lock()) out.push_back(copy);
  return out;
}
