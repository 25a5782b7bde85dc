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

FActionTraceDrawer::FActionTraceDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::drawtrace_start,        T::drawtrace_drawing, T::drawtrace_end,
           T::drawtrace_undo,         T::drawtrace_redo,    T::drawtrace_invalidate,
           T::drawtrace_namelabel_add};
}

void FActionTraceDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* traceMsg = dynamic_cast<const TRNDrawerDrawTraceMsg*>(message.get());
  if (!traceMsg || traceMsg->traces.empty() || !traceMsg->traces.front()) return;
  const FActionDrawTracePtr& action = traceMsg->traces.front();
  const FGraphicPtr trace = action->traceGraphic;
  FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr;
  const auto queueRedraw = [host](FDrawerType type, const FGraphicPtr& g) {
    qDebug().noquote() << "trace drawer: redraw task" << QString::fromStdString(toString(type));
    if (host) host->setupRectList(type, g);
  };

  switch (message->type) {
    case T::drawtrace_start:
      qDebug().noquote() << "trace drawer: start";
      return;
    case T::drawtrace_drawing:
      qCDebug(wbVerbose).noquote() << "trace drawer: drawing" << traceMsg->traces.size();
      // Every stroke in the merged list gets its pending points; the frame shows the first.
      // The frame finds what the new pieces change in the stroke itself.
      for (const auto& each : traceMsg->traces) {
        if (each) each->updateDoing();
      }
      if (host) host->setupRectList(FDrawerType::doing, trace);
      return;
    case T::drawtrace_end:
      qDebug().noquote() << "trace drawer: end";
      action->updateEnd();
      drawNameLabelToCacheLayer(action, trace);
      queueRedraw(FDrawerType::end, trace);
      return;
    case T::drawtrace_undo:
      qDebug().noquote() << "trace drawer: undo";
      {
        const auto area = action->updateUndo();
        if (!area) return;
        updateVisibilityInCacheLayer(action, trace, *area);
      }
      queueRedraw(FDrawerType::undo, nullptr);
      return;
    case T::drawtrace_redo:
      qDebug().noquote() << "trace drawer: redo";
      {
        const auto area = action->updateRedo();
        if (!area) return;
        updateVisibilityInCacheLayer(action, trace, *area);
      }
      queueRedraw(FDrawerType::redo, trace);
      return;
    case T::drawtrace_invalidate:
      qDebug().noquote() << "trace drawer: invalidate";
      {
        const auto area = action->updateInvalidate();
        if (!area) return;
        updateVisibilityInCacheLayer(action, trace, *area);
      }
      queueRedraw(FDrawerType::invalidate, nullptr);
      return;
    case T::drawtrace_namelabel_add:
      qDebug().noquote() << "trace drawer: name label added";
      drawNameLabelToCacheLayer(action);
      queueRedraw(FDrawerType::addName, nullptr);
      return;
    default:
      return;
  }
}
