#include "painter/f_action_drawer/f_action_trace_drawer.h"

#include <QDebug>

#include "action/f_action_draw_trace.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/log.h"
#include "painter/f_painter_host.h"

namespace {
using T = TRNDrawerMessageType;
}

// Undo, redo and invalidate record again where the stroke lies; end and a new name label draw
// over the cache picture, so they need no area.
FActionTraceDrawer::FActionTraceDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  setPhases({
      {.code = T::drawtrace_start, .logText = "trace drawer: start"},
      {.code = T::drawtrace_drawing},
      {.code = T::drawtrace_end,
       .logText = "trace drawer: end",
       .hook = &FAction::updateEnd,
       .redraw = FDrawerType::end,
       .needsArea = false},
      {.code = T::drawtrace_undo,
       .logText = "trace drawer: undo",
       .hook = &FAction::updateUndo,
       .redraw = FDrawerType::undo},
      {.code = T::drawtrace_redo,
       .logText = "trace drawer: redo",
       .hook = &FAction::updateRedo,
       .redraw = FDrawerType::redo},
      {.code = T::drawtrace_invalidate,
       .logText = "trace drawer: invalidate",
       .hook = &FAction::updateInvalidate,
       .redraw = FDrawerType::invalidate},
      {.code = T::drawtrace_namelabel_add,
       .logText = "trace drawer: name label added",
       .redraw = FDrawerType::addName,
       .needsArea = false},
  });
}

FActionPtr FActionTraceDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  const auto* traceMsg = dynamic_cast<const TRNDrawerDrawTraceMsg*>(&message);
  if (!traceMsg || traceMsg->traces.empty()) return nullptr;
  return traceMsg->traces.front();
}

void FActionTraceDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  if (message->type != T::drawtrace_drawing) {
    FActionNormalDrawer::doingWithMessage(message);
    return;
  }
  const auto* traceMsg = dynamic_cast<const TRNDrawerDrawTraceMsg*>(message.get());
  if (!traceMsg || traceMsg->traces.empty() || !traceMsg->traces.front()) return;
  qCDebug(wbVerbose).noquote() << "trace drawer: drawing" << traceMsg->traces.size();
  // Every stroke in the merged list gets its pending points; the frame shows the first.
  // The frame finds what the new pieces change in the stroke itself.
  for (const auto& each : traceMsg->traces) {
    if (each) each->updateDoing();
  }
  queueRedraw(FDrawerType::doing, traceMsg->traces.front()->traceGraphic);
}

void FActionTraceDrawer::redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                                     const std::optional<QRectF>& area) {
  const FGraphicPtr trace = static_cast<FActionDrawTrace&>(*action).traceGraphic;
  const FDrawerType kind = *phase.redraw;
  // The frame shows the stroke itself after an end or a redo; the others show the cache alone.
  const bool showsTrace = kind == FDrawerType::end || kind == FDrawerType::redo;
  if (kind == FDrawerType::end) {
    drawCommittedToCacheLayer(action, trace);
  } else if (kind == FDrawerType::addName) {
    drawNameLabelToCacheLayer(action);
  } else if (area) {
    updateVisibilityInCacheLayer(action, trace, *area);
  }
  qDebug().noquote() << "trace drawer: redraw task" << QString::fromStdString(toString(kind));
  queueRedraw(kind, showsTrace ? trace : nullptr);
}
