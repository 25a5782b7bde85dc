/*
 * Clears a page in two stages: the start gathers the graphics that the clear strategy picks, and
 * the end posts the message after which the painter side hides them. They are hidden, not removed,
 * so an undo can show the same list again. A clear that gathered nothing leaves the history.
 */
#include "action/f_action_clear_all.h"

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "page/f_page.h"

int FActionClearAll::getType() const { return FActionType::action_clearall; }

void FActionClearAll::onStart(const FActionData&) {
  const auto p = getPage();
  if (!p || !p->graphicManager) return;
  const auto strategy = ClearStrategyFactory::getStrategy(clearType);
  strategy->process(p->graphicManager->mainList, graphics);
  strategy->process(p->graphicManager->nameLabelList, graphics);
}

void FActionClearAll::onEnd(const FActionData&) {
  if (graphics.empty()) {
    const auto p = getPage();
    const auto self = weak_from_this().lock();
    if (self && p && p->actionManager) p->actionManager->removeAction(self);
    return;
  }
  post(TRNDrawerMessageType::clear_all);
}

void FActionClearAll::onUndo() {
  if (!graphics.empty()) post(TRNDrawerMessageType::clear_undo);
}

void FActionClearAll::onRedo() {
  if (!graphics.empty()) post(TRNDrawerMessageType::clear_redo);
}

// The start is skipped, so the graphics list must be filled before a peer's clear is replayed; an
// empty one takes the action out of the history.
void FActionClearAll::onAsync() { onEnd({}); }

std::optional<QRectF> FActionClearAll::dirtyArea() const { return boundsWithMargin(graphics); }

std::optional<QRectF> FActionClearAll::updateEnd() {
  hidden_.hide(graphics, ownStepsAfter());
  return dirtyArea();
}

std::optional<QRectF> FActionClearAll::updateUndo() {
  hidden_.showAgain(graphics, ownStepsAfter());
  return dirtyArea();
}

// Hides the list gathered at the start and selects nothing anew, so graphics drawn since then stay
// shown.
std::optional<QRectF> FActionClearAll::updateRedo() { return updateEnd(); }

void FActionClearAll::post(int type) {
  if (const auto self = weak_from_this().lock())
    postDrawMessage(std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self)));
}
