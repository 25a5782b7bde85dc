/*
 * Runs the lifecycle of an edit on a page: a public step checks the state, updates it where the
 * step calls for that, calls the virtual hook and then posts status messages. The action holds its
 * page weakly, so a message travels from page to painter to requestDraw, and a missing link drops
 * it silently. Messages carry a shared pointer to the action, so an instance must be owned by a
 * shared_ptr before its steps can post.
 */
#include "action/f_action.h"

#include "action/f_action_manager.h"
#include "action/f_unlogged_hides.h"
#include "graphic/f_graphic.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"

FAction::FAction(const std::shared_ptr<FPage>& page) : page(page) {}

// With no author or no local user known the answer is false, so such an action counts as the
// board's own.
bool FAction::fromPeer() const {
  const auto& local = GlobalDataManager::instance().userInfo;
  return userInfo && local && userInfo->qxNumber != local->qxNumber;
}

FUnloggedHides* FAction::ownStepsAfter() const {
  const auto p = getPage();
  if (!fromPeer() || !p || !p->actionManager || p->actionManager->unloggedHides.empty())
    return nullptr;
  // Points into the page's action manager: use it at once and do not store it.
  return &p->actionManager->unloggedHides;
}

void FAction::start(const FActionData& data) {
  if (isInvalidated()) return;
  state = kStateDoing;
  onStart(data);
}

void FAction::doing(const FActionData& data) {
  if (isInvalidated()) return;
  state = kStateDoing;
  onDoing(data);
}

void FAction::end(const FActionData& data) {
  // A repeated end stops here, so the hook and the send do not run twice. A later start, doing or
  // redo changes the state and lets end run again.
  if (state == kStateEnded || isInvalidated()) return;
  state = kStateEnded;
  onEnd(data);
  postStatusPair();
  if (isSend2Remote) postSendMessage();
}

// Leaves the state alone: an ended action stays at 2 after an undo and becomes 4 on redo.
void FAction::undo() {
  if (isInvalidated()) return;
  onUndo();
  postStatusPair();
}

void FAction::redo() {
  if (isInvalidated()) return;
  state = kStateRedone;
  onRedo();
  postStatusPair();
}

void FAction::invalidate() {
  // Set first and without a guard: from here on the other steps return early, while a second
  // invalidate would run its hook again.
  state = kStateInvalidated;
  onInvalidate();
  postStatusPair();
}

void FAction::async() {
  if (isInvalidated()) return;
  onAsync();
  postClearStatus();
}

bool FAction::goOnOn(const std::shared_ptr<FPage>& to) {
  const auto self = weak_from_this().lock();
  if (!to || !self || state != kStateDoing) return false;
  page = to;
  if (to->actionManager) {
    // Taken out before it is added, so an action the new page already holds is filed afresh.
    to->actionManager->removeAction(self);
    to->actionManager->addAction(self);
  }
  return true;
}

std::shared_ptr<FDrawRequester> FAction::getPainter() const {
  const auto p = page.lock();
  return p ? p->getPainter() : nullptr;
}

void FAction::postDrawMessage(std::shared_ptr<TRNDrawerMessage> message) const {
  if (const auto painter = getPainter()) painter->requestDraw(std::move(message));
}

void FAction::postClearStatus() {
  // An action not owned by a shared_ptr has no identity to post.
  const auto self = weak_from_this().lock();
  if (!self) return;
  postDrawMessage(
      std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::update_clear_item_status, self));
}

void FAction::postStatusPair() {
  postClearStatus();
  const auto self = weak_from_this().lock();
  if (!self) return;
  postDrawMessage(
      std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::update_undo_redo_item_status, self));
}

void FAction::postSendMessage() {
  const auto self = weak_from_this().lock();
  if (!self) return;
  postDrawMessage(std::make_shared<TRNDrawerSendActionMsg>(TRNDrawerMessageType::send_remote_action,
                                                           TRNDrawerSendActionData{self}));
}

std::optional<QRectF> FAction::boundsWithMargin(
    const std::vector<std::shared_ptr<FGraphic>>& graphics) {
  std::optional<QRectF> area;
  for (const auto& g : graphics) {
    if (!g) continue;
    const QRectF b = g->getBound();
    // The first graphic present seeds the area. Bounds (0,0,10,10) and (20,0,10,10) unite to
    // (0,0,30,10), which grows to (-5,-5,40,20).
    area = area ? area->united(b) : b;
  }
  if (area) *area = area->adjusted(-5, -5, 5, 5);
  return area;
}
