#include "painter/f_action_drawer/f_action_modify_graphic_drawer.h"

#include <QDebug>

#include "action/f_action_modify_graphic.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionModifyGraphicDrawer::FActionModifyGraphicDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::modifygraphic_start, T::modifygraphic_doing, T::modifygraphic_end,
           T::modifygraphic_undo, T::modifygraphic_redo};
}

void FActionModifyGraphicDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* simple = dynamic_cast<const FSimpleDrawerMsg*>(message.get());
  const auto action = simple ? simple->getActionAs<FActionModifyGraphic>() : nullptr;
  if (!action) return;
  std::optional<QRectF> area;
  FDrawerType kind = FDrawerType::modify;
  switch (message->type) {
    case T::modifygraphic_start:
      qDebug().noquote() << "modify drawer: start";
      return;
    case T::modifygraphic_end:
      qDebug().noquote() << "modify drawer: end";
      return;
    case T::modifygraphic_doing:
      qDebug().noquote() << "modify drawer: doing";
      area = action->updateDoing();
      break;
    case T::modifygraphic_undo:
      qDebug().noquote() << "modify drawer: undo";
      area = action->updateUndo();
      kind = FDrawerType::undo;
      break;
    case T::modifygraphic_redo:
      qDebug().noquote() << "modify drawer: redo";
      area = action->updateRedo();
      kind = FDrawerType::redo;
      break;
    default:
      return;
  }
  if (!area) return;
  // A change of order moves nothing, so the area the graphics cover is what has to be recorded.
  redrawGraphicsInCacheLayer(action, *action->graphics, *area, kind);
}
