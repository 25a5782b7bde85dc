#pragma once

#include <memory>

#include "graphic/f_shape_kinds.h"
#include "message/trn_drawer_message.h"

// The data record of an action's own message: its one field is the action.
template <typename A>
struct TRNDrawerActionData {
  std::shared_ptr<A> action;
};

// A message that carries one action of class A: the send message and the shape and text
// messages. Each alias below is its own class.
template <typename A>
class TRNDrawerActionMsg : public TRNDrawerMessage {
 public:
  using Data = TRNDrawerActionData<A>;

  TRNDrawerActionMsg(int type, Data data) : TRNDrawerMessage(type), data(std::move(data)) {}
  TRNDrawerActionMsg(int type, std::shared_ptr<A> action)
      : TRNDrawerMessage(type), data{std::move(action)} {}

  const Data& getData() const { return data; }
  // Same class, same type and the same action: a repeat of one action's message carries nothing
  // new, while another action's end or send must not be dropped.
  bool isSameMessage(const TRNDrawerMessage& other) const override {
    const auto* o = dynamic_cast<const TRNDrawerActionMsg*>(&other);
    return o != nullptr && o->type == type && o->data.action == data.action;
  }

  Data data;
};

class FAction;
class FActionDrawText;

// "send_remote_action": the action to hand to the peers.
using TRNDrawerSendActionData = TRNDrawerActionData<FAction>;
using TRNDrawerSendActionMsg = TRNDrawerActionMsg<FAction>;

// The shapes' messages, TRNDrawerDraw<Name>Msg for each kind of graphic/f_shape_kinds.h.
#define WB_SHAPE_MESSAGE(Name, ...)                                         \
  class FActionDraw##Name;                                                  \
  using TRNDrawerDraw##Name##Data = TRNDrawerActionData<FActionDraw##Name>; \
  using TRNDrawerDraw##Name##Msg = TRNDrawerActionMsg<FActionDraw##Name>;
WB_SHAPE_KINDS(WB_SHAPE_MESSAGE)
#undef WB_SHAPE_MESSAGE
using TRNDrawerDrawTextData = TRNDrawerActionData<FActionDrawText>;
using TRNDrawerDrawTextMsg = TRNDrawerActionMsg<FActionDrawText>;
