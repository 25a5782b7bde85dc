#pragma once

#include <cstdint>
#include <memory>

class FPage;
class FAction;

// What a page's history reports: the local user's undo, redo and clear availability, and the
// actions to hand to the peers.
class FActionListener {
 public:
  virtual ~FActionListener() = default;

  virtual void onUndoActionChanged(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  virtual void onRedoActionChanged(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  virtual void onClearStatusChanged(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  // timestamp: epoch milliseconds at the hand-off.
  virtual void onSendAction2Remote(const std::shared_ptr<FPage>& page,
                                   const std::shared_ptr<FAction>& action, int64_t timestamp) = 0;
};
