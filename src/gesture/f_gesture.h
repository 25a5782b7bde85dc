#pragma once

#include <memory>

#include "model/f_user_info.h"

// Base of the tool gestures: each holds its own copy of the author of the actions it makes.
class FGesture {
 public:
  virtual ~FGesture() = default;

  FUserInfoPtr userInfo;
  bool enable = true;
};

using FGesturePtr = std::shared_ptr<FGesture>;
