/*
 * Turns a clear scope into a list of graphics to hide: the factory maps the scope to a strategy,
 * process walks the source, and the strategy's selects decides graphic by graphic. The self and
 * other scopes are exact complements, as both rest on isCurrentUsers.
 */
#include "action/f_clear_all_enum.h"

#include <QDebug>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/global_data_manager.h"

namespace {

std::optional<std::string> authorNumber(const FGraphic& g) {
  if (!g.userInfo) return std::nullopt;
  return g.userInfo->qxNumber;
}

// Two absent numbers count as equal, as do two equal texts.
bool isCurrentUsers(const FGraphic& g) {
  // With no current user, graphics without userInfo count as the current user's: selfType takes
  // them and otherType leaves them.
  const auto& user = GlobalDataManager::instance().userInfo;
  const std::optional<std::string> current =
      user ? std::optional<std::string>(user->qxNumber) : std::nullopt;
  return authorNumber(g) == current;
}

}  // namespace

int toCode(FClearAllEnum value) { return static_cast<int>(value); }

FClearAllEnum clearAllFromCode(int code) {
  // Codes are the enumerators' positions, so 1 gives selfType; reordering the enum would change
  // what the peers read.
  for (const auto v : {FClearAllEnum::allType, FClearAllEnum::selfType, FClearAllEnum::otherType}) {
    if (toCode(v) == code) return v;
  }
  throw std::invalid_argument("Invalid Status code: " + std::to_string(code));
}

void ClearStrategy::process(const std::vector<FGraphicPtr>& source,
                            std::vector<FGraphicPtr>& target) const {
  for (const auto& g : source) {
    // The null test must come first, since selects takes a reference. Graphics already in target
    // stay there.
    if (g && g->shown && selects(*g)) target.push_back(g);
  }
}

bool AllTypeStrategy::selects(const FGraphic&) const { return true; }

bool SelfTypeStrategy::selects(const FGraphic& g) const {
  if (isCurrentUsers(g)) return true;
  qDebug().noquote() << QString::fromStdString("未删除的Graphics的qxNumber为" +
                                               authorNumber(g).value_or("null"));
  return false;
}

bool OtherTypeStrategy::selects(const FGraphic& g) const { return !isCurrentUsers(g); }

std::unique_ptr<ClearStrategy> ClearStrategyFactory::getStrategy(FClearAllEnum type) {
  switch (type) {
    case FClearAllEnum::allType:
      return std::make_unique<AllTypeStrategy>();
    case FClearAllEnum::selfType:
      return std::make_unique<SelfTypeStrategy>();
    case FClearAllEnum::otherType:
      return std::make_unique<OtherTypeStrategy>();
  }
  return std::make_unique<SelfTypeStrategy>();
}
