/*
 * Routes text messages by code to a handler, which runs the action's hook, brings the cache
 * picture up to date and then queues a redraw task. A finished text takes the route for committed
 * graphics, while undo and redo record the area it covers again. A message for late name labels
 * draws them over the picture without running a hook. There is no phase table here, so the codes
 * are listed by hand and the dispatch is overridden.
 */
#include "painter/f_action_drawer/f_action_draw_text_drawer.h"

#include <algorithm>

#include "action/f_action_draw_text.h"
#include "graphic/f_graphic_manager.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/math_utils.h"
#include "page/f_page.h"
#include "painter/f_painter_host.h"

namespace {

using T = TRNDrawerMessageType;

// Null when the message is of another type or carries no action; the handlers then drop it.
FActionDrawTextPtr textActionOf(const TRNDrawerMessagePtr& message) {
  const auto* msg = dynamic_cast<const TRNDrawerDrawTextMsg*>(message.get());
  return msg ? msg->getData().action : nullptr;
}

}  // namespace

FActionDrawTextDrawer::FActionDrawTextDrawer(FWhiteboardPainterInterface* painter)
    : FActionNormalDrawer(painter) {
  // These must match the branches of doingWithMessage: a code listed without a branch is claimed
  // by this drawer and then ignored.
  codes = {T::drawtext, T::drawtextundo, T::drawtextredo, T::drawtext_namelabel_add};
}

void FActionDrawTextDrawer::doingWithMessage(const TRNDrawerMessagePtr& message) {
  if (!message) return;
  if (message->type == T::drawtext) {
    doingWithDrawTextEnd(message);
  } else if (message->type == T::drawtextundo) {
    doingWithDrawTextUndo(message);
  } else if (message->type == T::drawtextredo) {
    doingWithDrawTextRedo(message);
  } else if (message->type == T::drawtext_namelabel_add) {
    doingWithDrawTextADDNameLabelMessage(message);
  }
}

// Without a painter or a host the task is dropped, though the cache may already have been changed.
void FActionDrawTextDrawer::queueRedraw(FDrawerType type, const FGraphicPtr& graphic) {
  if (FPainterHost* host = whiteboardPainter ? whiteboardPainter->whiteboardStatus() : nullptr)
    host->setupRectList(type, graphic);
}

void FActionDrawTextDrawer::doingWithDrawTextEnd(const TRNDrawerMessagePtr& message) {
  const auto action = textActionOf(message);
  if (!action) return;
  // Held in a local so that the cache and the queued task get the same graphic, whatever the hook
  // does to the action's field.
  const FGraphicPtr text = action->textGraphic;
  if (!action->updateEnd()) return;
  drawCommittedToCacheLayer(action, text);
  queueRedraw(FDrawerType::end, text);
}

// The text must not be null, as its paint bound is read here. With the hook's area alone, an undo
// could leave the overhanging parts of glyphs in the picture.
void FActionDrawTextDrawer::updateVisibility(const FActionPtr& action, const FGraphicTextPtr& text,
                                             const QRectF& area) {
  // Glyphs from the fallback families, and those taller than their line, reach past the bound.
  updateVisibilityInCacheLayer(action, text,
                               MathUtils::rectExpandToInclude(area, text->paintBound()));
}

void FActionDrawTextDrawer::doingWithDrawTextUndo(const TRNDrawerMessagePtr& message) {
  const auto action = textActionOf(message);
  // A missing action and a hook with nothing to report both end as an empty optional, so one test
  // covers them.
  const auto area = action ? action->updateUndo() : std::nullopt;
  if (!area) return;
  updateVisibility(action, action->textGraphic, *area);
  queueRedraw(FDrawerType::undo, nullptr);
}

void FActionDrawTextDrawer::doingWithDrawTextRedo(const TRNDrawerMessagePtr& message) {
  const auto action = textActionOf(message);
  const auto area = action ? action->updateRedo() : std::nullopt;
  if (!area) return;
  updateVisibility(action, action->textGraphic, *area);
  queueRedraw(FDrawerType::redo, nullptr);
}

void FActionDrawTextDrawer::doingWithDrawTextADDNameLabelMessage(
    const TRNDrawerMessagePtr& message) {
  const auto action = textActionOf(message);
  const FPagePtr page = action ? action->getPage() : nullptr;
  if (!page || !page->graphicManager) return;
  const auto& labels = page->graphicManager->nameLabelList;
  // This also holds for an empty list, so a page without labels queues no redraw.
  if (std::none_of(labels.begin(), labels.end(), [](const FGraphicPtr& l) { return l->shown; }))
    return;
  drawNameLabelToCacheLayer(action);
  queueRedraw(FDrawerType::addName, nullptr);
}
