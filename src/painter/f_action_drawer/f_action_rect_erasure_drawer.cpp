#include "painter/f_action_drawer/f_action_rect_erasure_drawer.h"

#include <QDebug>

#include "action/f_action_rect_erasure.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_rect_erasure_msg.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "painter/f_painter_host.h"
#include "painter/f_whiteboard_painter_interface.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionRectErasureDrawer::FActionRectErasureDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::recterasure_start,
           T::recterasure_doing,
           T::recterasure_end,
           T::recterasure_undo,
           T::recterasure_redo,
           T::receerasure_drawnecreat,
           T::recterasure_doing_object_immediately};
}

void FActionRectErasureDrawer::rebuildArea(FActionRectErasure& action, std::optional<QRectF> area) {
  if (const auto erased = action.takeErasedArea())
    area = area ? MathUtils::rectExpandToInclude(*area, *erased) : *erased;
  if (!area || !whiteboardPainter) return;
  whiteboardPainter->rebuildCacheArea(action.getPage(), *area);
}

void FActionRectErasureDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* msg = dynamic_cast<const TRNRectErasureMsg*>(message.get());
  if (!msg || !msg->actionRectErasure) return;
  FActionRectErasure& action = *msg->actionRectErasure;
  if (message->type == T::recterasure_doing_object_immediately) return;
  if (!action.userInfo) {
    qDebug().noquote() << "rect eraser drawer: message without an author dropped:"
                       << QString::fromStdString(T::nameOf(message->type));
    return;
  }
  FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr;
  const auto queueRedraw = [host](FDrawerType type, const FGraphicPtr& g) {
    if (host) host->setupRectList(type, g);
  };

  switch (message->type) {
    case T::recterasure_start:
      qDebug().noquote() << "rect eraser drawer: start";
      action.updateStart();
      return;
    case T::recterasure_doing:
      qCDebug(wbVerbose).noquote() << "rect eraser drawer: doing";
      action.updateDoing();
      rebuildArea(action, std::nullopt);
      queueRedraw(FDrawerType::doing, action.cursorRect);
      return;
    case T::recterasure_end:
      qDebug().noquote() << "rect eraser drawer: end";
      action.updateEnd();
      rebuildArea(action, std::nullopt);
      queueRedraw(FDrawerType::end, action.pathRect);
      return;
    case T::receerasure_drawnecreat: {
      qDebug().noquote() << "rect eraser drawer: apply result";
      const auto area = action.updateRectErasure();
      if (!area) return;
      rebuildArea(action, area);
      queueRedraw(FDrawerType::reCreate, action.pathRect);
      return;
    }
    case T::recterasure_undo: {
      qDebug().noquote() << "rect eraser drawer: undo";
      const auto area = action.updateUndo();
      if (!area) return;
      rebuildArea(action, area);
      queueRedraw(FDrawerType::undo, action.pathRect);
      return;
    }
    case T::recterasure_redo: {
      qDebug().noquote() << "rect eraser drawer: redo";
      const auto area = action.updateRedo();
      if (!area) return;
      rebuildArea(action, area);
      queueRedraw(FDrawerType::redo, action.pathRect);
      return;
    }
    default:
      return;
  }
}
