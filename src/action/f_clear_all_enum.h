#pragma once

#include <memory>
#include <vector>

#include "graphic/f_graphic.h"

// What a clear-all hides: every shown graphic, the current user's, or everybody else's.
// The code travels to the peers.
enum class FClearAllEnum { allType, selfType, otherType };

int toCode(FClearAllEnum value);
// Throws std::invalid_argument("Invalid Status code: N") for any other code.
FClearAllEnum clearAllFromCode(int code);

// Picks the graphics a clear scope hides.
class ClearStrategy {
 public:
  virtual ~ClearStrategy() = default;
  // Appends to target, in source order, the shown graphics the scope selects.
  void process(const std::vector<FGraphicPtr>& source, std::vector<FGraphicPtr>& target) const;

 protected:
  virtual bool selects(const FGraphic& g) const = 0;
};

class AllTypeStrategy : public ClearStrategy {
 protected:
  bool selects(const FGraphic& g) const override;
};

class SelfTypeStrategy : public ClearStrategy {
 protected:
  bool selects(const FGraphic& g) const override;
};

class OtherTypeStrategy : public ClearStrategy {
 protected:
  bool selects(const FGraphic& g) const override;
};

class ClearStrategyFactory {
 public:
  static std::unique_ptr<ClearStrategy> getStrategy(FClearAllEnum type);
};
