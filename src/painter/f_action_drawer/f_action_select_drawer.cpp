/*
 * Handles the select tool's messages in one switch, without a phase table. While the lasso is
 * dragged, the cache gets just the name labels and the lasso goes with the redraw task. Once there
 * is a selection frame, selecting raises the selection in the cache, and unselecting hides the
 * frame and rebuilds where the selection lay.
 */
#include "painter/f_action_drawer/f_action_select_drawer.h"

#include <QDebug>
#include <vector>

#include "action/f_action_select.h"
#include "message/trn_drawer_message_type.h"
#include "model/log.h"
#include "painter/f_painter_host.h"

namespace {
using T = TRNDrawerMessageType;
}

FActionSelectDrawer::FActionSelectDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  codes = {T::selected_start, T::selected_doing, T::selected_end, T::selected_unselect,
           T::selected_selected};
}

void FActionSelectDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  const auto action = message->getActionAs<FActionSelect>();
  if (!action) return;
  FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr;
  // Shares the host looked up once above; without a host the call does nothing and the cache work
  // still goes ahead.
  const auto queueRedraw = [host](FDrawerType type, const FGraphicPtr& g) {
    if (host) host->setupRectList(type, g);
  };

  switch (message->type) {
    case T::selected_start:
      qDebug().noquote() << "select drawer: start";
      return;
    case T::selected_doing:
      qCDebug(wbVerbose).noquote() << "select drawer: doing";
      // A step that changed nothing ends here, before the labels are drawn or a redraw is queued.
      if (!action->updateDoing()) return;
      drawNameLabelToCacheLayer(action);
      queueRedraw(FDrawerType::doing, action->lasso);
      return;
    case T::selected_end:
      qDebug().noquote() << "select drawer: end";
      if (!action->updateEnd()) return;
      drawNameLabelToCacheLayer(action);
      queueRedraw(FDrawerType::end, nullptr);
      return;
    case T::selected_unselect: {
      qDebug().noquote() << "select drawer: unselect";
      const auto frame = action->selectedUI;
      if (!frame) return;
      // Hidden before the rebuild, so that the picture recorded below no longer shows the frame.
      frame->shown = false;
      // Only where the selection lies changes: its graphics go back below what covered them.
      if (whiteboardPainter && action->getPage()) {
        // A copy, so that adding the frame does not put it into the action's own selection. The
        // frame is added because its outline has to vanish from the picture too.
        std::vector<FGraphicPtr> moved = *action->selectedList;
        moved.push_back(frame);
        // The empty rectangle adds no area of its own; the graphics and the frame say where to
        // rebuild.
        whiteboardPainter->rebuildCacheWhereMoved(action->getPage(), moved, QRectF());
      }
      queueRedraw(FDrawerType::unSelected, nullptr);
      return;
    }
    case T::selected_selected:
      qDebug().noquote() << "select drawer: selected";
      if (!action->selectedUI) return;
      // Without a page nothing is raised, but the view is still asked to redraw.
      if (whiteboardPainter && action->getPage())
        whiteboardPainter->raiseSelection(action->getPage());
      queueRedraw(FDrawerType::selected, nullptr);
      return;
    default:
      return;
  }
}
