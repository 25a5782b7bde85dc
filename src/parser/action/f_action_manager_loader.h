#pragma once

#include <map>
#include <memory>

#include "parser/action/f_action_loader.h"

// The action loaders by action type code.
class FActionManagerLoader {
 public:
  // A second loader for a code replaces the first.
  void addActionLoader(int type, std::shared_ptr<FActionLoader> loader) {
    loaders_[type] = std::move(loader);
  }
  std::shared_ptr<FActionLoader> getActionLoader(int type) const {
    const auto it = loaders_.find(type);
    return it == loaders_.end() ? nullptr : it->second;
  }
  const std::map<int, std::shared_ptr<FActionLoader>>& loaders() const { return loaders_; }

 private:
  std::map<int, std::shared_ptr<FActionLoader>> loaders_;
};
