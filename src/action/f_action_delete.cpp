/*
 * Deletes a list of graphics by hiding them, so that undo can show them again, or removes them
 * from the page for good when isDeleteGraphic is set. The end posts a message and settles the
 * action's place in the history; the painter-side hooks later change the graphics. An action with
 * an empty list takes itself out of the history instead of posting.
 */
#include "action/f_action_delete.h"

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/json_types.h"
#include "page/f_page.h"

int FActionDelete::getType() const { return FActionType::action_delete; }

void FActionDelete::onEnd(const FActionData& data) {
  // The pointer form of any_cast gives null for empty or other data instead of throwing, and the
  // flag then keeps its value. An object without the key sets it to false.
  if (const auto* map = std::any_cast<Json>(&data); map && map->is_object()) {
    const auto it = map->find("isDeleteGraphic");
    isDeleteGraphic = it != map->end() && it->is_boolean() && it->get<bool>();
  }
  // A deletion of nothing would stay in the history and swallow an undo press for nothing.
  if (graphics.empty()) {
    removeFromHistory();
    return;
  }
  post(TRNDrawerMessageType::delete_end);
  // Graphics removed for good cannot be shown again, so this deletion must not stay there to be
  // undone.
  if (isDeleteGraphic) {
    removeFromHistory();
    return;
  }
  // Entered the history empty, it left its author's redo list alone; now it deletes, as on
  // every peer that reads it with its graphics.
  const auto p = getPage();
  const auto self = weak_from_this().lock();
  if (self && p && p->actionManager) p->actionManager->dropRedoList(self);
}

void FActionDelete::onUndo() {
  if (graphics.empty()) {
    removeFromHistory();
    return;
  }
  post(TRNDrawerMessageType::delete_undo);
}

void FActionDelete::onRedo() {
  if (graphics.empty()) {
    removeFromHistory();
    return;
  }
  post(TRNDrawerMessageType::delete_redo);
}

// Passes no map, so isDeleteGraphic must already hold its value.
void FActionDelete::onAsync() { onEnd({}); }

std::optional<QRectF> FActionDelete::dirtyArea() const { return boundsWithMargin(graphics); }

std::optional<QRectF> FActionDelete::updateStart() { return dirtyArea(); }

std::optional<QRectF> FActionDelete::updateEnd() {
  // Measured before the graphics are hidden or removed, so the area covers them as they were
  // drawn.
  const auto area = dirtyArea();
  const auto p = getPage();
  hidden_.hide(graphics, ownStepsAfter());
  for (const auto& g : graphics) {
    if (g && isDeleteGraphic && p && p->graphicManager) p->graphicManager->removeGraphic(g);
  }
  return area;
}

std::optional<QRectF> FActionDelete::updateUndo() {
  const auto area = dirtyArea();
  hidden_.showAgain(graphics, ownStepsAfter());
  return area;
}

// Hides without removing: a deletion that removes its graphics has left the history at its end.
std::optional<QRectF> FActionDelete::updateRedo() {
  const auto area = dirtyArea();
  hidden_.hide(graphics, ownStepsAfter());
  return area;
}

void FActionDelete::post(int type) {
  if (const auto self = weak_from_this().lock())
    postDrawMessage(std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self)));
}

// Does nothing once the page is gone or when no shared_ptr owns the action.
void FActionDelete::removeFromHistory() {
  const auto p = getPage();
  const auto self = weak_from_this().lock();
  if (self && p && p->actionManager) p->actionManager->removeAction(self);
}
