#pragma once

#include <map>
#include <memory>

#include "parser/action/f_action_saver.h"

// The action savers by action type code.
class FActionManagerSaver {
 public:
  // A second saver for a code replaces the first.
  void addActionSaver(int type, std::shared_ptr<FActionSaver> saver) {
    savers_[type] = std::move(saver);
  }
  std::shared_ptr<FActionSaver> getActionSaver(int type) const {
    const auto it = savers_.find(type);
    return it == savers_.end() ? nullptr : it->second;
  }
  const std::map<int, std::shared_ptr<FActionSaver>>& savers() const { return savers_; }

 private:
  std::map<int, std::shared_ptr<FActionSaver>> savers_;
};
