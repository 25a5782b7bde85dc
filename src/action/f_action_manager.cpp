/*
 * Keeps the undo and redo history of a page, with one queue per user number. New actions join the
 * back of their author's undo list, an undo moves one to the front of the redo list, and a redo
 * brings it back, so the two lists read as one timeline. Lookups across users walk order_, which
 * has to name the same users as queues_. The status methods compare the lists with the page's
 * flags and report to the delegate.
 */
#include "action/f_action_manager.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "graphic/f_graphic_manager.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/interface/f_action_listener.h"

namespace {

bool eraseAction(std::vector<FActionPtr>& list, const FActionPtr& action) {
  const auto it = std::find(list.begin(), list.end(), action);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

FUserInfoPtr localUser() { return GlobalDataManager::instance().userInfo; }

// What a new action drops from a redo list can never come back. The painter releases it after
// what it still has to draw; with no painter (while an increment or a history is read, say)
// it is released here, so every board that applied the same actions holds the same graphics.
void releaseDroppedActions(const std::vector<FActionPtr>& dropped,
                           const std::shared_ptr<FPage>& page) {
  const auto painter = page ? page->getPainter() : nullptr;
  if (!painter) {
    for (const auto& action : dropped) action->release();
    return;
  }
  auto map = std::make_shared<FDrawerMap>();
  (*map)["actions"] = FDrawerActionList(dropped);
  (*map)["p"] = page;
  painter->requestDraw(
      std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::update_graphic, map));
}

// The action joins its new list before its hook runs, so a hook that takes the action out of the
// history (an empty deletion does) really takes it out instead of being put back afterwards.
template <typename Hook>
void moveThen(std::vector<FActionPtr>& to, bool atFront, const FActionPtr& action, Hook hook) {
  // The redo list grows at its front and the undo list at its back, which keeps the next action to
  // redo first and the next one to undo last.
  if (atFront)
    to.insert(to.begin(), action);
  else
    to.push_back(action);
  hook();
}

}  // namespace

FUserActionQueue& FActionManager::queueFor(const std::string& userNumber) {
  const auto [it, inserted] = queues_.try_emplace(userNumber);
  // Added only on first insertion, so order_ holds a user once, in order of first appearance.
  if (inserted) order_.push_back(userNumber);
  return it->second;
}

FUserActionQueue* FActionManager::findQueue(const std::string& userNumber) {
  // Unlike queueFor, creates nothing: asking about an unknown user leaves no empty queue behind.
  const auto it = queues_.find(userNumber);
  return it == queues_.end() ? nullptr : &it->second;
}

const FUserActionQueue* FActionManager::queueOf(const std::string& userNumber) const {
  const auto it = queues_.find(userNumber);
  return it == queues_.end() ? nullptr : &it->second;
}

std::shared_ptr<FPage> FActionManager::sharedPage() const {
  // Null as well when no shared_ptr owns the page, so callers must cope with an empty page.
  return page ? page->weak_from_this().lock() : nullptr;
}

bool FActionManager::isAdded2List(const FActionPtr& action) {
  // Needs a non-null userInfo, which addAction checks first. The answer is whether the action may
  // be added, not whether it already is: a known id or an action that stays out of history gives
  // false.
  FUserActionQueue& queue = queueFor(action->userInfo->qxNumber);
  if (action->id && queue.ids.count(*action->id)) {
    qDebug().noquote() << QString::fromStdString("Action with ID " + *action->id +
                                                 " already exists, skipping.");
    return false;
  }
  return action->entersHistory();
}

bool FActionManager::addAction(const FActionPtr& action) {
  if (!action || !action->userInfo) return false;
  if (!isAdded2List(action)) return false;
  FUserActionQueue& queue = queueFor(action->userInfo->qxNumber);
  // The factory adds a deletion or an erasure before it knows its graphics, and a shape at the
  // press: neither may discard what its author had undone before it is known to reach the
  // peers. Each does so when it commits.
  if (!action->awaitsCommit()) dropRedoList(queue);
  // Makes room before the push: with a limit of 3 and three actions listed, the oldest goes and
  // the new one becomes the third. The id of the one that goes stays in ids, so a later arrival
  // with that id is still skipped.
  while (!queue.undoList.empty() && static_cast<long long>(queue.undoList.size()) >= limit)
    queue.undoList.erase(queue.undoList.begin());
  queue.undoList.push_back(action);
  // Actions with a null or empty id are not recorded, so they are not checked for duplicates.
  if (action->id && !action->id->empty()) queue.ids.insert(*action->id);
  return true;
}

void FActionManager::dropRedoList(const FActionPtr& action) {
  if (!action || !action->userInfo) return;
  FUserActionQueue* queue = findQueue(action->userInfo->qxNumber);
  if (!queue) return;
  const auto& undo = queue->undoList;
  // An action that has left the undo list, by being undone itself for example, must not discard
  // the redo list, which may now contain it.
  if (std::find(undo.begin(), undo.end(), action) == undo.end()) return;
  dropRedoList(*queue);
}

void FActionManager::dropRedoList(FUserActionQueue& queue) {
  if (queue.redoList.empty()) return;
  // Passed by reference, so the hand-over has to come before the clear.
  releaseDroppedActions(queue.redoList, sharedPage());
  queue.redoList.clear();
}

void FActionManager::removeAction(const FActionPtr& action) {
  if (!action || !action->userInfo) return;
  FUserActionQueue* queue = findQueue(action->userInfo->qxNumber);
  if (!queue) return;
  // Forgetting the id lets an action with the same id be added again.
  if (action->id) queue->ids.erase(*action->id);
  // An action sits in one of the two lists at a time, so the redo list is searched only when the
  // undo list did not have it.
  if (!eraseAction(queue->undoList, action)) eraseAction(queue->redoList, action);
}

FUndoActionResult FActionManager::undoAction() {
  // Works on the local user's queue alone; other authors' actions are reached through the methods
  // that take an id.
  const auto user = localUser();
  if (!user) return {false, std::nullopt};
  FUserActionQueue* queue = findQueue(user->qxNumber);
  if (!queue || queue->undoList.empty()) return {false, std::nullopt};
  // With undo [A, B, C], two undos take C and then B, leaving undo [A] and redo [B, C].
  FActionPtr action = queue->undoList.back();
  queue->undoList.pop_back();
  moveThen(queue->redoList, true, action, [&] { action->undo(); });
  return {true, action->id};
}

FRedoActionResult FActionManager::redoAction() {
  const auto user = localUser();
  if (!user) return {false, std::nullopt};
  FUserActionQueue* queue = findQueue(user->qxNumber);
  if (!queue || queue->redoList.empty()) return {false, std::nullopt};
  // The front is the action undone last: with undo [A] and redo [B, C], a redo gives undo [A, B]
  // and redo [C].
  FActionPtr action = queue->redoList.front();
  queue->redoList.erase(queue->redoList.begin());
  moveThen(queue->undoList, false, action, [&] { action->redo(); });
  return {true, action->id};
}

FUndoActionResult FActionManager::undoActionWithUserId(const std::string& userNumber,
                                                       const std::string& id) {
  if (userNumber.empty()) return {false, id};
  FUserActionQueue* queue = findQueue(userNumber);
  if (!queue || queue->undoList.empty()) return {false, id};
  auto& list = queue->undoList;
  // Searches from the newest back. An action whose id is null matches no string.
  const auto it =
      std::find_if(list.rbegin(), list.rend(), [&](const FActionPtr& a) { return a->id == id; });
  if (it == list.rend()) return {false, id};
  FActionPtr action = *it;
  // The base of a reverse iterator lies one past its element, hence the extra step: in [A, B, C]
  // with it at B, it.base() is C and std::next(it).base() is B. The action was copied out above
  // because the erase invalidates it.
  list.erase(std::next(it).base());
  // An action taken from the middle still goes to the front: undoing B in [A, B, C] leaves undo
  // [A, C] with B as the next to redo.
  moveThen(queue->redoList, true, action, [&] { action->undo(); });
  return {true, action->id};
}

FRedoActionResult FActionManager::redoActionWithUserId(const std::string& userNumber,
                                                       const std::string& id) {
  FUserActionQueue* queue = findQueue(userNumber);
  if (!queue || queue->redoList.empty()) return {false, id};
  auto& list = queue->redoList;
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const FActionPtr& a) { return a->id == id; });
  if (it == list.end()) return {false, id};
  FActionPtr action = *it;
  list.erase(it);
  // Appended at the back, so an action redone out of order becomes the newest in the undo list.
  moveThen(queue->undoList, false, action, [&] { action->redo(); });
  return {true, action->id};
}

FUndoActionResult FActionManager::undoActionById(const std::string& id) {
  // A copy: an undo may make or drop nothing here, but a hook may reach back into the history.
  const auto users = order_;
  for (const auto& user : users) {
    // Stops at the first user whose undo list holds the id; a user without it is left unchanged.
    const auto result = undoActionWithUserId(user, id);
    if (result.success) return result;
  }
  return {false, id};
}

FRedoActionResult FActionManager::redoActionById(const std::string& id) {
  // Copied for the same reason as in undoActionById: a redo hook could change order_ during the
  // loop.
  const auto users = order_;
  for (const auto& user : users) {
    const auto result = redoActionWithUserId(user, id);
    if (result.success) return result;
  }
  return {false, id};
}

FActionPtr FActionManager::getActionById(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  for (const auto& user : order_) {
    // at() throws for a user missing from queues_; queueFor and clearAll change both containers
    // together, which keeps this lookup valid.
    const FUserActionQueue& queue = queues_.at(user);
    for (const auto* list : {&queue.undoList, &queue.redoList}) {
      for (const auto& a : *list)
        if (a->id == id) return a;
    }
  }
  return nullptr;
}

std::vector<FActionPtr> FActionManager::getActions() const {
  std::vector<FActionPtr> all;
  // Undo lists of all users come before the first redo list, so the result is not in order of
  // time. With undo [A] and redo [C] for one user and undo [B] for the next, it is A, B, C.
  for (const auto& user : order_) {
    const auto& undo = queues_.at(user).undoList;
    all.insert(all.end(), undo.begin(), undo.end());
  }
  for (const auto& user : order_) {
    const auto& redo = queues_.at(user).redoList;
    all.insert(all.end(), redo.begin(), redo.end());
  }
  return all;
}

void FActionManager::updateActionStatus(const std::string& userNumber) {
  const auto user = localUser();
  if (!delegate || !user || !page || userNumber != user->qxNumber) return;
  const FUserActionQueue& queue = queueFor(user->qxNumber);
  const bool canUndo = !queue.undoList.empty();
  const bool canRedo = !queue.redoList.empty();
  const auto shared = sharedPage();
  // The page's flag holds the value last reported, so the delegate hears about changes only. The
  // flag is updated after the call, so during it the page still shows the old value.
  if (canUndo != page->canUndo) {
    delegate->onUndoActionChanged(shared, canUndo);
    page->canUndo = canUndo;
  }
  if (canRedo != page->canRedo) {
    delegate->onRedoActionChanged(shared, canRedo);
    page->canRedo = canRedo;
  }
}

void FActionManager::forceUpdateActionStatus() {
  const auto user = localUser();
  if (!delegate || !user || !page) return;
  const FUserActionQueue& queue = queueFor(user->qxNumber);
  const bool canUndo = !queue.undoList.empty();
  const bool canRedo = !queue.redoList.empty();
  const auto shared = sharedPage();
  // Reports both states without comparing them to the page's flags, so the delegate is told even
  // when nothing changed.
  delegate->onUndoActionChanged(shared, canUndo);
  page->canUndo = canUndo;
  delegate->onRedoActionChanged(shared, canRedo);
  page->canRedo = canRedo;
}

void FActionManager::updateClearItemStatus() { _checkClearStatus(); }

void FActionManager::_checkClearStatus() {
  // The check has no waiting step: it runs to its end here, so a newer check never overlaps an
  // older one and there is nothing to cancel.
  try {
    const auto user = localUser();
    bool enabled = false;
    if (page && page->graphicManager) {
      for (const auto& g : page->graphicManager->mainList) {
        // Name labels and hidden graphics do not count as something to clear.
        if (!g || g->layerKind == FGraphic::kLayerNameLabel || !g->shown) continue;
        if (!user) break;
        // For an owner one visible graphic by anybody is enough; other roles need one of their
        // own.
        if (user->roleType == FRoleType::owner ||
            (g->userInfo && g->userInfo->qxNumber == user->qxNumber)) {
          enabled = true;
          break;
        }
      }
    }
    // Reported on each check, changed or not; with no page or no local user the answer is false.
    if (delegate) delegate->onClearStatusChanged(sharedPage(), enabled);
    qDebug().noquote() << "Clear item status updated.";
  } catch (const std::exception& e) {
    qDebug().noquote() << QString::fromStdString(
        std::string("Clear item status update task was cancelled. ") + e.what());
  }
}

void FActionManager::sendAction2Remote(const FActionPtr& action) {
  if (!delegate) {
    qDebug().noquote() << "FActionManager 注意了，delegate是空";
    return;
  }
  // The time passed along is that of sending, not of the action's creation.
  delegate->onSendAction2Remote(sharedPage(), action, Utils::getCurrentTS());
}

void FActionManager::shutdown() {
  // Clear checks complete inside updateClearItemStatus; none is ever left pending.
}

void FActionManager::clearAll() {
  shutdown();
  for (auto& [user, queue] : queues_) queue.clear();
  queues_.clear();
  // Emptied along with queues_, because a leftover name would make the at() lookups throw.
  order_.clear();
}
