#pragma once

#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"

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
  // "copy_end": appends the other's actions to this list.
  void combine(const TRNDrawerMessage& other) override {
    if (type != TRNDrawerMessageType::copy_end) {
      FSimpleDrawerMsg::combine(other);
      return;
    }
    const auto* from = dynamic_cast<const TRNCopyMsg*>(&other);
    const auto intoList = getList();
    const auto fromList = from ? from->getList() : nullptr;
    if (intoList && fromList) intoList->insert(intoList->end(), fromList->begin(), fromList->end());
  }
};
