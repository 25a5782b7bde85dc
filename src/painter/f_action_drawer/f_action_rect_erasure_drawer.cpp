/*
 * Runs the eraser's messages through the base table, with its own choice of action, hook and
 * redraw. A step first lets the action hide or restore graphics, then rebuilds the cache over the
 * touched area and queues a task carrying an outline. That area comes from the hook, from what the
 * action collected as erased, or from both, depending on the row.
 */
#include "painter/f_action_drawer/f_action_rect_erasure_drawer.h"

#include <QDebug>

#include "action/f_action_rect_erasure.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_rect_erasure_msg.h"
#include "model/math_utils.h"
#include "painter/f_whiteboard_painter_interface.h"

namespace {
using T = TRNDrawerMessageType;
}

// The doing and end steps rebuild what the engines hid; the area their hooks report is not
// needed.
FActionRectErasureDrawer::FActionRectErasureDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  // Doing and end turn needsArea off so that the outline is still refreshed when the sweep has hit
  // nothing.
  setPhases({
      {.code = T::recterasure_start,
       .logText = "rect eraser drawer: start",
       .hook = &FAction::updateStart},
      {.code = T::recterasure_doing,
       .logText = "rect eraser drawer: doing",
       .verbose = true,
       .hook = &FAction::updateDoing,
       .redraw = FDrawerType::doing,
       .needsArea = false},
      {.code = T::recterasure_end,
       .logText = "rect eraser drawer: end",
       .hook = &FAction::updateEnd,
       .redraw = FDrawerType::end,
       .needsArea = false},
      {.code = T::recterasure_undo,
       .logText = "rect eraser drawer: undo",
       .hook = &FAction::updateUndo,
       .redraw = FDrawerType::undo},
      {.code = T::recterasure_redo,
       .logText = "rect eraser drawer: redo",
       .hook = &FAction::updateRedo,
       .redraw = FDrawerType::redo},
      // The hook is the eraser's own (runHook).
      {.code = T::receerasure_drawnecreat,
       .logText = "rect eraser drawer: apply result",
       .redraw = FDrawerType::reCreate},
      // An object erased at once changes no picture.
      {.code = T::recterasure_doing_object_immediately},
  });
}

FActionPtr FActionRectErasureDrawer::actionOfMessage(const TRNDrawerMessage& message) const {
  const auto* msg = dynamic_cast<const TRNRectErasureMsg*>(&message);
  if (!msg || !msg->actionRectErasure) return nullptr;
  // The code is listed so that this drawer claims it, yet it yields no action, and the base ends
  // before any hook or log line.
  if (message.type == T::recterasure_doing_object_immediately) return nullptr;
  // Dropping the message here means its hook never runs, so the action's state stays as it was,
  // not just the picture.
  if (!msg->actionRectErasure->userInfo) {
    qDebug().noquote() << "rect eraser drawer: message without an author dropped:"
                       << QString::fromStdString(T::nameOf(message.type));
    return nullptr;
  }
  return msg->actionRectErasure;
}

std::optional<QRectF> FActionRectErasureDrawer::runHook(const FDrawerPhase& phase,
                                                        FAction& action) {
  // updateRectErasure is not a hook the table can name, as it belongs to the eraser class. The
  // cast holds because actionOfMessage hands out nothing but eraser actions.
  if (phase.code == T::receerasure_drawnecreat)
    return static_cast<FActionRectErasure&>(action).updateRectErasure();
  return FActionNormalDrawer::runHook(phase, action);
}

void FActionRectErasureDrawer::redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                                           const std::optional<QRectF>& area) {
  auto& eraser = static_cast<FActionRectErasure&>(*action);
  // For doing and end the hook's area is withheld, which leaves the erased area as the one source;
  // the other rows use both.
  rebuildArea(eraser, phase.needsArea ? area : std::nullopt);
  // While the sweep goes on the task carries the cursor's rectangle; the other rows carry the
  // path's. Both arms are converted so that the conditional has one type.
  const FGraphicPtr shown = phase.code == T::recterasure_doing ? FGraphicPtr(eraser.cursorRect)
                                                               : FGraphicPtr(eraser.pathRect);
  queueRedraw(*phase.redraw, shown);
}

void FActionRectErasureDrawer::rebuildArea(FActionRectErasure& action, std::optional<QRectF> area) {
  // Asked before the test for an area, since on doing and end steps nothing else can supply one.
  // When both exist, the hook's area is widened to take in the erased one.
  if (const auto erased = action.takeErasedArea())
    area = area ? MathUtils::rectExpandToInclude(*area, *erased) : *erased;
  // With nothing touched the cache stays as it is, but redrawPhase still queues its task, so the
  // outline can move.
  if (!area || !whiteboardPainter) return;
  whiteboardPainter->rebuildCacheArea(action.getPage(), *area);
}
