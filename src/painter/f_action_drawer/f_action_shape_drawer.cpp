/*
 * Serves several shape tools with one set of phases, told apart by the message codes passed to the
 * constructor. While a shape is being drawn, the cache is left alone and the shape travels with
 * the redraw task. The end commits it to the cache; undo, redo and invalidate then record its area
 * again. Every phase but the name labels starts with the action's hook and stops if that reports
 * nothing. Subclasses add their own steps before a phase or after a redo.
 */
#include "painter/f_action_drawer/f_action_shape_drawer.h"

#include <QDebug>

#include "graphic/f_graphic_manager.h"
#include "model/log.h"
#include "page/f_page.h"
#include "painter/f_painter_host.h"

FActionShapeDrawer::FActionShapeDrawer(FWhiteboardPainterInterface* painter,
                                       const FShapeActionCodes& codes)
    : FActionNormalDrawer(painter), codes_(codes) {
  // The parameter has the same name as the inherited member, so this-> is needed to reach the
  // member.
  this->codes = {codes.start, codes.doing,      codes.end,         codes.undo,
                 codes.redo,  codes.invalidate, codes.nameLabelAdd};
}

void FActionShapeDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  if (!message) return;
  const auto action = actionOf(*message);
  if (!action) return;
  // The codes are values set at run time, which a switch cannot use as labels. If two phases
  // shared a code, the earlier branch would win.
  const int code = message->type;
  if (code == codes_.start) {
    // Called before the hook, so it also runs for a phase that then turns out to have nothing to
    // draw.
    beforePhase("start");
    doingWithDrawLineStart(*action);
  } else if (code == codes_.doing) {
    beforePhase("doing");
    doingWithDrawLineDoing(*action);
  } else if (code == codes_.end) {
    beforePhase("end");
    doingWithDrawLineEnd(*action);
  } else if (code == codes_.undo) {
    beforePhase("undo");
    doingWithDrawLineUndo(*action);
  } else if (code == codes_.redo) {
    beforePhase("redo");
    doingWithDrawLineRedo(*action);
  } else if (code == codes_.invalidate) {
    beforePhase("invalidate");
    doingWithDrawLineInvalidate(*action);
  } else if (code == codes_.nameLabelAdd) {
    beforePhase("name label add");
    doingWithTraceDrawADDNameLabelMessage(*action);
  }
}

void FActionShapeDrawer::queueRedraw(FDrawerType type, const FGraphicPtr& graphic) {
  FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr;
  if (host) host->setupRectList(type, graphic);
}

void FActionShapeDrawer::updateCache(FActionDrawShape& action, const QRectF& area) {
  // The handlers take a reference while the base helpers want a shared pointer, so the action must
  // already be owned by one; otherwise shared_from_this throws.
  updateVisibilityInCacheLayer(action.shared_from_this(), action.getGraphic(), area);
}

void FActionShapeDrawer::doingWithDrawLineStart(FActionDrawShape& action) {
  if (!action.updateStart()) return;
  queueRedraw(FDrawerType::start, action.getGraphic());
}

void FActionShapeDrawer::doingWithDrawLineDoing(FActionDrawShape& action) {
  if (!action.updateDoing()) return;
  // The shape goes with the task because it is not in the cache before the end phase.
  queueRedraw(FDrawerType::doing, action.getGraphic());
}

void FActionShapeDrawer::doingWithDrawLineEnd(FActionDrawShape& action) {
  if (!action.updateEnd()) return;
  const FGraphicPtr shape = action.getGraphic();
  // The labels, then the finished shape over everything committed before it (a peer's shape
  // may already lie under what came after it).
  drawCommittedToCacheLayer(action.shared_from_this(), shape);
  // Queued after the commit, so the picture already holds the shape when the view is told.
  queueRedraw(FDrawerType::end, shape);
}

void FActionShapeDrawer::doingWithDrawLineUndo(FActionDrawShape& action) {
  const auto area = action.updateUndo();
  if (!area) return;
  // The hook has already changed the shape's visibility, so recording its area again is enough to
  // take it off the picture.
  updateCache(action, *area);
  queueRedraw(FDrawerType::undo, nullptr);
}

void FActionShapeDrawer::doingWithDrawLineRedo(FActionDrawShape& action) {
  const auto area = action.updateRedo();
  if (!area) return;
  updateCache(action, *area);
  // Runs once the picture holds the shape again and before the view is told; a redo without an
  // area never gets here.
  afterRedoRecorded();
  queueRedraw(FDrawerType::redo, nullptr);
}

void FActionShapeDrawer::doingWithDrawLineInvalidate(FActionDrawShape& action) {
  const auto area = action.updateInvalidate();
  if (!area) return;
  updateCache(action, *area);
  // No graphic goes with the task, as for undo and redo, since the change is already in the cache.
  queueRedraw(FDrawerType::invalidate, nullptr);
}

void FActionShapeDrawer::doingWithTraceDrawADDNameLabelMessage(FActionDrawShape& action) {
  const auto page = action.getPage();
  if (!page || !page->graphicManager) return;
  bool anyShown = false;
  for (const auto& label : page->graphicManager->nameLabelList) anyShown = anyShown || label->shown;
  // An empty label list ends here as well, as do labels that are all hidden.
  if (!anyShown) return;
  drawNameLabelToCacheLayer(action.shared_from_this());
  queueRedraw(FDrawerType::addName, nullptr);
}

// Doing steps come often, so the phases go to the verbose log instead of the ordinary one.
void FActionArrowLineDrawer::beforePhase(const char* phase) {
  qCDebug(wbVerbose).noquote() << "处理arrow line 消息：" << phase;
}

// Logs just the redos that changed the picture, since doingWithDrawLineRedo returns earlier when
// the hook reports no area.
void FActionDrawPentagonDrawer::afterRedoRecorded() {
  qDebug().noquote() << "处理Pentagon 消息： redo 触发重绘";
}
