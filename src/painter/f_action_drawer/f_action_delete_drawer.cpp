#include "painter/f_action_drawer/f_action_delete_drawer.h"

#include <QDebug>

#include "action/f_action_delete.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionDeleteDrawer::FActionDeleteDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::delete_start, T::delete_end, T::delete_undo, T::delete_redo};
}

void FActionDeleteDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* simple = dynamic_cast<const FSimpleDrawerMsg*>(message.get());
  const auto action = simple ? simple->getActionAs<FActionDelete>() : nullptr;
  if (!action) return;
  std::optional<QRectF> area;
  FDrawerType kind = FDrawerType::end;
  switch (message->type) {
    case T::delete_start:
      action->updateStart();
      return;
    case T::delete_end:
      area = action->updateEnd();
      break;
    case T::delete_undo:
      area = action->updateUndo();
      kind = FDrawerType::undo;
      break;
    case T::delete_redo:
      area = action->updateRedo();
      kind = FDrawerType::redo;
      break;
    default:
      return;
  }
  if (!area) return;
  redrawGraphicsInCacheLayer(action, action->graphics, *area, kind);
}
