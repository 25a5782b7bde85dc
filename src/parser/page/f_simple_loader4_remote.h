#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "api/whiteboard_repository.h"
#include "model/json_types.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "parser/page/f_page_loader.h"

class FSimpleLoader4Remote;

// Where every registry lookup of the remote loader goes.
class FPageManagerLoader {
 public:
  explicit FPageManagerLoader(FPageLoader* loader) : pageLoader(loader) {}
  FPageLoader* pageLoader;
};

// Rebuilds what the peers did: a live action, a page status, the whole history on joining and
// the increment after a reconnect.
class FSimpleLoader4Remote : public FSimplePageLoader {
 public:
  // Pages a peer's status may bring; more are dropped with a log line.
  static constexpr int kRemotePageCap = FPageManager::kPageLimit;

  FSimpleLoader4Remote();

  // How an action message arrives: a live one is replayed at once (it posts its own draw
  // messages); one inside an increment only joins its page's history.
  enum class Delivery { live, increment };

  // One action message.
  void loadDataForAsync(const Json& message, FPageManager& manager, Delivery delivery);
  void loadDataForWBStatus(const Json& status, FPageManager& manager);
  // Builds a new page manager from the history and hands it over; the caller owns it then.
  std::shared_ptr<FPageManager> loadDataFromServer(const Json& status,
                                                   const std::vector<Json>& messages);
  // The two halves of loadDataFromServer, for a replay in slices: the new manager with its pages
  // (and whether every message goes to its first page), then each message in order.
  std::pair<std::shared_ptr<FPageManager>, bool> beginHistory(const Json& status);
  // `prepared`: what the preparer read from this message on a worker, or nothing.
  void loadHistoryItem(const Json& message, FPageManager& manager, bool anyPage,
                       std::unique_ptr<FGraphicPrepared> prepared = nullptr);
  // Reads ahead, on any thread, what loading a history message needs no board for (a stroke's
  // samples) and drops that from the message; it holds its own loaders, so it may outlive this
  // loader.
  using HistoryPreparer = std::function<std::unique_ptr<FGraphicPrepared>(Json& message)>;
  HistoryPreparer historyPreparer() const;
  void loadIncrementDataFromServer(const Json& status, const std::vector<Json>& messages,
                                   FPageManager& manager);

  // A new page from a page object of the status, or none.
  FPagePtr load(const Json& page);

  // A new session: statuses of the earlier one must not shadow the new one's.
  void resetTimestamp() { lastTimestamp_ = -1; }
  int64_t lastTimestamp() const { return lastTimestamp_; }

  // The board has told the session its pages: they keep their ids, and no later status takes
  // one of them over as a stand-in.
  void keepPageIds() { standIn_.reset(); }
  // Whether the page is the one made while no status named one; the peers know it by no id yet.
  bool isStandIn(const FPagePtr& page) const { return page && standIn_.lock() == page; }
  // Told when a status takes the stand-in page over under an id of its own: what this board sent
  // from that page went under an id the peers never held.
  std::function<void(const FPagePtr& page)> onStandInAdopted;

  FPageManagerLoader fPageManagerLoader{this};
  // Where peers' background pictures are cached; empty: the per-user default.
  QString imageFolder;

 private:
  void applyBackground(const FPagePtr& page, const Json& object);
  // A picture is downloaded from its URL and set once cached; any other background at once.
  void setPeerBackground(const FPagePtr& page, const std::shared_ptr<FPageBgDrawable>& background,
                         const QString& note);
  void applyHistoryItem(const Json& message, FPageManager& manager, bool anyPage,
                        std::unique_ptr<FGraphicPrepared> prepared);
  // A page made here because no status named one yet; the first status takes it over.
  void makeStandInPage(FPageManager& manager);
  // The stand-in takes the id of the first page a history item names.
  void nameStandInPage(const FPagePtr& page, const std::string& pageId);
  void adoptStandInPage(FPageManager& manager, const std::vector<std::string>& ids);

  int64_t lastTimestamp_ = -1;
  std::weak_ptr<FPage> standIn_;
  bool standInNamed_ = false;
  std::unique_ptr<WhiteboardRepository> repository_;  // made at the first picture
};
