#pragma once

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "action/f_redo_action_result.h"
#include "action/f_undo_action_result.h"
#include "action/f_unlogged_hides.h"
#include "action/f_user_action_queue.h"

class FPage;
class FActionListener;

// A page's history, one queue per author in the order the authors first appeared. The local
// user's undo and redo work on their own queue; undo and redo from peers name the action by id.
class FActionManager {
 public:
  static constexpr int kDefaultLimit = INT_MAX;

  explicit FActionManager(FPage* page, int limit = kDefaultLimit) : limit(limit), page(page) {}
  FActionManager(const FActionManager&) = delete;
  FActionManager& operator=(const FActionManager&) = delete;

  // Into the author's undo list; false (nothing added) for an action without an author or one
  // whose id is there already.
  bool addAction(const FActionPtr& action);
  void removeAction(const FActionPtr& action);
  // The action committed: what its author had undone can no longer be redone, released and
  // forgotten, as on every peer when it reads the action. Nothing while the action is not in its
  // author's undo list (it left the history, or was undone meanwhile).
  void dropRedoList(const FActionPtr& action);

  // The local user's last action / next undone action; failure carries no id.
  FUndoActionResult undoAction();
  FRedoActionResult redoAction();
  // Whoever's queue holds the action; failure carries the id asked for.
  FUndoActionResult undoActionById(const std::string& id);
  FRedoActionResult redoActionById(const std::string& id);
  // Within one author's queue. An empty number is refused by undo but searched by redo.
  FUndoActionResult undoActionWithUserId(const std::string& userNumber, const std::string& id);
  FRedoActionResult redoActionWithUserId(const std::string& userNumber, const std::string& id);

  FActionPtr getActionById(const std::optional<std::string>& id) const;
  // Every queue's undo list in author order, then every queue's redo list.
  std::vector<FActionPtr> getActions() const;

  // Reports the local user's undo / redo availability where it changed since the last report.
  void updateActionStatus(const std::string& userNumber);
  // Reports both whether or not they changed.
  void forceUpdateActionStatus();
  // Works out whether the local user may clear the page and reports it, every time.
  void updateClearItemStatus();
  // Hands the action to the delegate with the current time in epoch milliseconds.
  void sendAction2Remote(const FActionPtr& action);

  void clearAll();
  void shutdown();

  bool isAdded2List(const FActionPtr& action);
  // The author's queue, or none.
  const FUserActionQueue* queueOf(const std::string& userNumber) const;
  // Authors in the order their queues were made.
  const std::vector<std::string>& userOrder() const { return order_; }

  int limit;
  FPage* page;  // the owner
  // The page manager: it owns the page, so it outlives this history (it clears the link when it
  // lets the page go).
  FActionListener* delegate = nullptr;
  // This board's steps on the page that hide or show graphics and wait for the log.
  FUnloggedHides unloggedHides;

 private:
  FUserActionQueue& queueFor(const std::string& userNumber);
  FUserActionQueue* findQueue(const std::string& userNumber);
  void dropRedoList(FUserActionQueue& queue);
  void _checkClearStatus();
  std::shared_ptr<FPage> sharedPage() const;

  std::map<std::string, FUserActionQueue> queues_;
  std::vector<std::string> order_;
};
