#include "painter/f_action_drawer/f_action_clear_all_drawer.h"

#include <QDebug>

#include "action/f_action_clear_all.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionClearAllDrawer::FActionClearAllDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::clear_all, T::clear_undo, T::clear_redo};
}

void FActionClearAllDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto* simple = dynamic_cast<const FSimpleDrawerMsg*>(message.get());
  const auto action = simple ? simple->getActionAs<FActionClearAll>() : nullptr;
  if (!action) return;
  std::optional<QRectF> area;
  FDrawerType kind = FDrawerType::end;
  switch (message->type) {
    case T::clear_all:
      qDebug().noquote() << "clear-all drawer: clear";
      area = action->updateEnd();
      break;
    case T::clear_undo:
      qDebug().noquote() << "clear-all drawer: undo";
      area = action->updateUndo();
      kind = FDrawerType::undo;
      break;
    case T::clear_redo:
      qDebug().noquote() << "clear-all drawer: redo";
      area = action->updateRedo();
      kind = FDrawerType::redo;
      break;
    default:
      return;
  }
  if (!area) return;
  redrawGraphicsInCacheLayer(action, action->graphics, *area, kind);
  // Labels retire on their own clock: an undo must not bring back ones that were due.
  if (message->type == T::clear_all) {
    std::erase_if(action->graphics,
                  [](const FGraphicPtr& g) { return g->layerKind == FGraphic::kLayerNameLabel; });
  }
}
