#pragma once

#include <memory>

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
class FActionDrawArrowLine;
class FActionDrawCapsule;
class FActionDrawCircle;
class FActionDrawHexagon;
class FActionDrawLine;
class FActionDrawParallelogram;
class FActionDrawPentagon;
class FActionDrawRect;
class FActionDrawRhombus;
class FActionDrawText;
class FActionDrawTriangle;

// "send_remote_action": the action to hand to the peers.
using TRNDrawerSendActionData = TRNDrawerActionData<FAction>;
using TRNDrawerSendActionMsg = TRNDrawerActionMsg<FAction>;

using TRNDrawerDrawArrowLineData = TRNDrawerActionData<FActionDrawArrowLine>;
using TRNDrawerDrawArrowLineMsg = TRNDrawerActionMsg<FActionDrawArrowLine>;
using TRNDrawerDrawCapsuleData = TRNDrawerActionData<FActionDrawCapsule>;
using TRNDrawerDrawCapsuleMsg = TRNDrawerActionMsg<FActionDrawCapsule>;
using TRNDrawerDrawCircleData = TRNDrawerActionData<FActionDrawCircle>;
using TRNDrawerDrawCircleMsg = TRNDrawerActionMsg<FActionDrawCircle>;
using TRNDrawerDrawHexagonData = TRNDrawerActionData<FActionDrawHexagon>;
using TRNDrawerDrawHexagonMsg = TRNDrawerActionMsg<FActionDrawHexagon>;
using TRNDrawerDrawLineData = TRNDrawerActionData<FActionDrawLine>;
using TRNDrawerDrawLineMsg = TRNDrawerActionMsg<FActionDrawLine>;
using TRNDrawerDrawParallelogramData = TRNDrawerActionData<FActionDrawParallelogram>;
using TRNDrawerDrawParallelogramMsg = TRNDrawerActionMsg<FActionDrawParallelogram>;
using TRNDrawerDrawPentagonData = TRNDrawerActionData<FActionDrawPentagon>;
using TRNDrawerDrawPentagonMsg = TRNDrawerActionMsg<FActionDrawPentagon>;
using TRNDrawerDrawRectData = TRNDrawerActionData<FActionDrawRect>;
using TRNDrawerDrawRectMsg = TRNDrawerActionMsg<FActionDrawRect>;
using TRNDrawerDrawRhombusData = TRNDrawerActionData<FActionDrawRhombus>;
using TRNDrawerDrawRhombusMsg = TRNDrawerActionMsg<FActionDrawRhombus>;
using TRNDrawerDrawTextData = TRNDrawerActionData<FActionDrawText>;
using TRNDrawerDrawTextMsg = TRNDrawerActionMsg<FActionDrawText>;
using TRNDrawerDrawTriangleData = TRNDrawerActionData<FActionDrawTriangle>;
using TRNDrawerDrawTriangleMsg = TRNDrawerActionMsg<FActionDrawTriangle>;
