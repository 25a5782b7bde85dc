#pragma once

#include <vector>

#include "message/trn_drawer_message.h"

class FActionDrawTrace;

// The free-hand messages: a list of trace actions, starting with the one that posts it. Strokes
// drawn at once by several pointers merge into one "drawtrace_drawing" whose list holds each once.
class TRNDrawerDrawTraceMsg : public TRNDrawerMessage {
 public:
  using TraceList = std::vector<std::shared_ptr<FActionDrawTrace>>;

  TRNDrawerDrawTraceMsg(int type, std::shared_ptr<FActionDrawTrace> action)
      : TRNDrawerMessage(type), traces{std::move(action)} {}

  TraceList& getData() { return traces; }
  const TraceList& getData() const { return traces; }
  // Same type, and not one of the phase messages (start, end, invalidate, undo, redo), each of
  // which must reach the drawer.
  bool isSameMessage(const TRNDrawerMessage& other) const override;
  // "drawtrace_drawing": appends the other's strokes unless its first is listed already.
  void combine(const TRNDrawerMessage& other) override;

  TraceList traces;
};
