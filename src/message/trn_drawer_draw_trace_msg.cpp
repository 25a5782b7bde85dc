/*
 * Decides which free-hand messages count as repeats of the one waiting in the queue, and joins the
 * stroke lists of those that do.
 */
#include "message/trn_drawer_draw_trace_msg.h"

#include <algorithm>

#include "message/trn_drawer_message_type.h"

bool TRNDrawerDrawTraceMsg::isSameMessage(const TRNDrawerMessage& other) const {
  if (other.type != type || dynamic_cast<const TRNDrawerDrawTraceMsg*>(&other) == nullptr)
    return false;
  using T = TRNDrawerMessageType;
  switch (type) {
    case T::drawtrace_start:
    case T::drawtrace_end:
    case T::drawtrace_invalidate:
    case T::drawtrace_undo:
    case T::drawtrace_redo:
      return false;
    default:
      return true;
  }
}

void TRNDrawerDrawTraceMsg::combine(const TRNDrawerMessage& other) {
  // Other types that matched leave the list as it is, so the repeat is simply dropped.
  if (type != TRNDrawerMessageType::drawtrace_drawing) return;
  const auto* from = dynamic_cast<const TRNDrawerDrawTraceMsg*>(&other);
  if (!from || from->traces.empty()) return;
  // Only the other's first stroke is looked up: onto [a], a message with [a] adds nothing and one
  // with [b] gives [a, b].
  if (std::find(traces.begin(), traces.end(), from->traces.front()) != traces.end()) return;
  traces.insert(traces.end(), from->traces.begin(), from->traces.end());
}
