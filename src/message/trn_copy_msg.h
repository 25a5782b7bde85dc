#pragma once

#include "message/f_simple_drawer_msg.h"

// "copy_end": a list of copy actions, starting with the one that posts it; the queue appends the
// actions of a matching message to it.
class TRNCopyMsg : public FSimpleDrawerMsg {
 public:
  TRNCopyMsg(int type, std::shared_ptr<FAction> copyAction)
      : FSimpleDrawerMsg(
            type, std::make_shared<FDrawerActionList>(FDrawerActionList{std::move(copyAction)})) {}

  // Same type; the actions are not compared since the queue joins the lists.
  bool isSameMessage(const TRNDrawerMessage& other) const override {
    return other.type == type && dynamic_cast<const TRNCopyMsg*>(&other) != nullptr;
  }
};
