#pragma once

#include <memory>
#include <string>
#include <vector>

#include "page/f_page.h"
#include "page/f_page_generator.h"
#include "page/interface/f_action_listener.h"

class FOnPageListener;

// The board's pages in order and the current one. It listens to every page's history and passes
// what it hears on to its own listeners.
class FPageManager : public FActionListener {
 public:
  static constexpr int kPageLimit = 100;

  FPageManager(int pageWidth, int pageHeight);
  ~FPageManager() override;
  FPageManager(const FPageManager&) = delete;
  FPageManager& operator=(const FPageManager&) = delete;

  // A new page at the end, reporting to this manager; none once the manager holds the limit.
  // The new page is not selected.
  FPagePtr generatePage();
  // Pages from peers: no limit, and the caller links their history to this manager.
  void addPage(const FPagePtr& page);
  void addPageAt(const FPagePtr& page, int index);
  // False for an index outside the list or the current one; otherwise tells every listener.
  bool selectPage(int index);
  FPagePtr getActivePage() const;
  FPagePtr getPageById(const std::string& id) const;

  // Listeners are not owned; each removes itself before it goes.
  void addListener(FOnPageListener* listener);
  void removeListener(FOnPageListener* listener);
  // Unloads every loaded page and lets them all go; cp is kept.
  void release();

  void onUndoActionChanged(const FPagePtr& page, bool enabled) override;
  void onRedoActionChanged(const FPagePtr& page, bool enabled) override;
  void onClearStatusChanged(const FPagePtr& page, bool enabled) override;
  void onSendAction2Remote(const FPagePtr& page, const std::shared_ptr<FAction>& action,
                           int64_t timestamp) override;

  int pageLimit = kPageLimit;
  int cp = -1;
  FPageGenerator pageGenerator;
  int pageWidth;
  int pageHeight;
  std::vector<FPagePtr> pages;
  std::vector<FOnPageListener*> listeners;

 private:
  // Pages may outlive the manager (messages hold them): their history must not call back here.
  void detach(const FPagePtr& page);
};
