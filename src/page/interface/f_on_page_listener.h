#pragma once

#include <cstdint>
#include <memory>

class FPage;
class FAction;

// What the page manager tells its listeners (the board state): page selection, the availability
// of undo, redo and clear for a page, and the actions to send.
class FOnPageListener {
 public:
  virtual ~FOnPageListener() = default;

  // oldPage is empty on the first selection.
  virtual void onPageSelected(const std::shared_ptr<FPage>& oldPage,
                              const std::shared_ptr<FPage>& newPage) = 0;
  virtual void onPageUndoEnable(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  virtual void onPageRedoEnable(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  virtual void onPageClearEnable(const std::shared_ptr<FPage>& page, bool enabled) = 0;
  // Sent only by a listener whose current page is this page.
  virtual void onSendAction2Remote(const std::shared_ptr<FPage>& page,
                                   const std::shared_ptr<FAction>& action, int64_t timestamp) = 0;
};
