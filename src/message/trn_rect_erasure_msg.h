#pragma once

#include "message/trn_drawer_message.h"

class FActionRectErasure;

// The rectangle eraser's messages; they carry the eraser action that posts them.
class TRNRectErasureMsg : public TRNDrawerMessage {
 public:
  TRNRectErasureMsg(int type, std::shared_ptr<FActionRectErasure> action)
      : TRNDrawerMessage(type), actionRectErasure(std::move(action)) {}

  const std::shared_ptr<FActionRectErasure>& getData() const { return actionRectErasure; }
  // Same type from the same eraser action.
  bool isSameMessage(const TRNDrawerMessage& other) const override {
    const auto* o = dynamic_cast<const TRNRectErasureMsg*>(&other);
    return o != nullptr && o->type == type && o->actionRectErasure == actionRectErasure;
  }

  std::shared_ptr<FActionRectErasure> actionRectErasure;
};
