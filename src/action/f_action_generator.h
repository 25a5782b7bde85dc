#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "action/f_action.h"

// Builds actions by type code and gives each its id:
// "<page id>_a_<counter>_<three letters A-Y>_<epoch seconds as a real, e.g. 1700000000.25>".
class FActionGenerator {
 public:
  // Builds an action of one class for the page: its page set, its send-to-peers flag true, plus
  // whatever that class is given at creation. May throw; the failure is logged.
  using Creator = std::function<FActionPtr(const std::shared_ptr<FPage>&)>;
  using Clock = std::function<int64_t()>;  // epoch milliseconds

  FActionGenerator();

  // Replaces an earlier creator for the same code.
  void addCreator(int type, Creator creator);
  // Empty for an unregistered code; the counter advances on every call.
  FActionPtr createAction(int type, const std::shared_ptr<FPage>& page);
  std::string generateActionMapId();
  bool hasCreator(int type) const { return creators_.count(type) > 0; }

  void setClock(Clock clock) { clock_ = std::move(clock); }
  void resetCounter() { counter_ = 0; }

  // The seconds part of an id: shortest decimal that reads back, at least one decimal.
  static std::string secondsText(int64_t epochMs);

 private:
  FActionPtr _createInstance(int type, const std::shared_ptr<FPage>& page);

  std::map<int, Creator> creators_;
  int counter_ = 0;
  Clock clock_;
};
