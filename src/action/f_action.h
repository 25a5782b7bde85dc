#pragma once

#include <QRectF>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/f_user_info.h"

class FPage;
class FGraphic;
class FHiddenGraphics;
class FUnloggedHides;
class FDrawRequester;
class TRNDrawerMessage;

// What a lifecycle step is given: a map of points, a pen point, a matrix, a map of properties,
// or nothing. Each action reads the kind its tool passes.
using FActionData = std::any;

// Base of every action. The templates (start, doing, end, undo, redo, invalidate, async) decide
// whether a step runs, set the state, call the step's UI-side hook and post the status messages.
// The painter-side hooks (update...) run later, when the action's drawer takes its message.
class FAction : public std::enable_shared_from_this<FAction> {
 public:
  static constexpr int kStateDoing = 1;
  static constexpr int kStateEnded = 2;
  static constexpr int kStateRedone = 4;
  static constexpr int kStateInvalidated = 5;

  explicit FAction(const std::shared_ptr<FPage>& page);
  virtual ~FAction() = default;
  FAction(const FAction&) = delete;
  FAction& operator=(const FAction&) = delete;

  virtual int getType() const = 0;

  void start(const FActionData& data = {});
  void doing(const FActionData& data = {});
  void end(const FActionData& data = {});
  void undo();
  void redo();
  void invalidate();
  // Replays an action received from a peer; it is not sent back.
  void async();

  // UI-side hooks: take the input and post the action's own draw messages.
  virtual void onStart(const FActionData& data) { (void)data; }
  virtual void onDoing(const FActionData& data) { (void)data; }
  virtual void onEnd(const FActionData& data) { (void)data; }
  virtual void onUndo() {}
  virtual void onRedo() {}
  virtual void onInvalidate() {}
  virtual void onAsync() {}

  // Painter-side hooks: bring the graphics up to date and answer the region to repaint in board
  // pixels, or nothing.
  virtual std::optional<QRectF> updateStart() { return std::nullopt; }
  virtual std::optional<QRectF> updateDoing() { return std::nullopt; }
  virtual std::optional<QRectF> updateEnd() { return std::nullopt; }
  virtual std::optional<QRectF> updateUndo() { return std::nullopt; }
  virtual std::optional<QRectF> updateRedo() { return std::nullopt; }
  virtual std::optional<QRectF> updateInvalidate() { return std::nullopt; }
  // What a peer's edit, once taken into the history, does to the page at once, where the painter
  // does not replay it.
  virtual void applyAcceptedEdit() {}

  // Frees what the action owns once it can no longer be redone.
  virtual void release() {}
  // Under way when its page gave way to `page` (a whole history came) or started over: it goes
  // on there, the newest of its author's actions, after what was drawn again there of theirs
  // since the press. False when it is not under way.
  bool goOnOn(const std::shared_ptr<FPage>& page);
  // False for an action that is applied but never enters its author's history.
  virtual bool entersHistory() const { return true; }
  // Put into the history before it is known to reach any peer (an edit with nothing yet to act
  // on, a shape still being drawn): it may still leave the history unsent, so taking it in
  // leaves its author's redo list alone. It drops that list when it commits, as every peer does
  // when it reads the action.
  virtual bool awaitsCommit() const { return false; }
  // The graphic the action made as its own (a drawing action's shape, stroke or text), if any.
  virtual std::shared_ptr<FGraphic> getGraphic() const { return nullptr; }
  // What the action hid, kept for its undo or redo; none for an action that hides nothing.
  virtual FHiddenGraphics* hiddenGraphics() { return nullptr; }
  // Authored by another member than this board's user.
  bool fromPeer() const;
  // This board's own steps that the session's log holds after this peer's action, while they
  // wait for it there; none for the board's own action or when none waits.
  FUnloggedHides* ownStepsAfter() const;
  // Gives a drawing action the graphic a peer's message names; false when the action holds no
  // graphic of that kind.
  virtual bool setGraphic(const std::shared_ptr<FGraphic>& graphic) {
    (void)graphic;
    return false;
  }

  std::shared_ptr<FPage> getPage() const { return page.lock(); }
  // The page's painter while the page is current, else empty.
  std::shared_ptr<FDrawRequester> getPainter() const;
  // Hands the message to the page's painter; dropped when the page has none at this moment.
  void postDrawMessage(std::shared_ptr<TRNDrawerMessage> message) const;

  std::optional<std::string> id;
  // The page owns its history, which holds the action: a back reference.
  std::weak_ptr<FPage> page;
  std::optional<int> state;
  FUserInfoPtr userInfo;  // the author; its number selects the history queue
  // When false, end does not hand the action to the peers.
  bool isSend2Remote = true;

 protected:
  // The union of the graphics' bounds grown by 5 for the anti-aliased fringe; none without any.
  static std::optional<QRectF> boundsWithMargin(
      const std::vector<std::shared_ptr<FGraphic>>& graphics);

 private:
  bool isInvalidated() const { return state == kStateInvalidated; }
  // "update_clear_item_status" then "update_undo_redo_item_status", each checked on its own.
  void postStatusPair();
  void postClearStatus();
  void postSendMessage();
};

using FActionPtr = std::shared_ptr<FAction>;
