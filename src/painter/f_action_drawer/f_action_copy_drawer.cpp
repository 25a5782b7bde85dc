/*
 * Carries copy messages from the action's hook to the cache picture and the view. The end of a
 * copy may bring several actions, which are merged into one area and one list of graphics; undo
 * and redo handle a single action. In either case nothing is recorded or queued unless a hook
 * reported an area.
 */
#include "painter/f_action_drawer/f_action_copy_drawer.h"

#include <QDebug>

#include "action/f_action_copy.h"
#include "message/trn_drawer_message_type.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionCopyDrawer::FActionCopyDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::copy_start, T::copy_end, T::copy_undo, T::copy_redo};
}

void FActionCopyDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  if (message->type == T::copy_start) {
    qDebug().noquote() << "copy drawer: start";
    return;
  }
  if (message->type == T::copy_end) {
    qDebug().noquote() << "copy drawer: end";
    const auto list = message->getList();
    if (!list) return;
    std::vector<FGraphicPtr> copies;
    std::optional<QRectF> area;
    FActionPtr first;
    for (const auto& a : *list) {
      const auto copy = std::dynamic_pointer_cast<FActionCopy>(a);
      if (!copy) continue;
      // A copy whose hook reports no area adds neither graphics nor area. Areas (0,0,10,10) and
      // (20,0,10,10) unite to (0,0,30,10).
      if (const auto r = copy->updateEnd()) {
        area = area ? area->united(*r) : *r;
        copies.insert(copies.end(), copy->copyList.begin(), copy->copyList.end());
        // Its page is the one recorded again, so the joined copies are taken to share a page. It
        // is set exactly when the area is.
        if (!first) first = copy;
      }
    }
    if (!area) return;
    redrawGraphicsInCacheLayer(first, copies, *area, FDrawerType::copy);
    return;
  }
  const auto action = message->getActionAs<FActionCopy>();
  if (!action) return;
  const bool undo = message->type == T::copy_undo;
  if (!undo && message->type != T::copy_redo) return;
  qDebug().noquote() << (undo ? "copy drawer: undo" : "copy drawer: redo");
  const auto area = undo ? action->updateUndo() : action->updateRedo();
  if (!area) return;
  redrawGraphicsInCacheLayer(action, action->copyList, *area,
                             undo ? FDrawerType::undo : FDrawerType::redo);
}
