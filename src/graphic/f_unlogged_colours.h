#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "model/json_types.h"

class FGraphic;

// This board's own recolours of graphics (changes, their undos and redos) that the session's log
// has not given back yet. A peer's recolour that the log brings meanwhile was stored before them,
// so on every other board theirs paints over it: here it only changes the colour the log holds,
// which a peer's copy taken meanwhile gets.
class FUnloggedColours {
 public:
  // Another of this board's recolours of g sent; `before` is g's colour, were none waiting.
  void add(const std::shared_ptr<FGraphic>& g, const Json& before);
  // The oldest pending recolour of g is in the log now.
  void drop(const FGraphic* g);
  // g's colour as the log holds it while this board's recolours of it wait; none when none waits.
  std::optional<Json> loggedOf(const FGraphic* g) const;
  // A peer's recolour of g from the log: whether one of this board's waits over it, which then
  // keeps its colour.
  bool logged(const FGraphic* g, const Json& color);
  void clear() { pending_.clear(); }

 private:
  struct Pending {
    std::weak_ptr<FGraphic>
        graphic;  // the key's own, so that a new graphic at its address is not it
    Json logged;
    int count = 0;
  };
  Pending* find(const FGraphic* g);
  std::unordered_map<const FGraphic*, Pending> pending_;
};
