#pragma once

#include <memory>

#include "action/f_action.h"

// An action with no behaviour of its own; it only notes that it was released.
class PlainAction : public FAction {
 public:
  explicit PlainAction(const std::shared_ptr<FPage>& page, int type = 26)
      : FAction(page), type_(type) {}
  int getType() const override { return type_; }
  void release() override { released = true; }
  bool released = false;

 private:
  int type_;
};
