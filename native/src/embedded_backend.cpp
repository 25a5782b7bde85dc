#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "backend.h"

namespace dorvak {

namespace {

// Sessions live for the whole process, so that a member who joins again gets its board back.
struct Store {
  struct Session {
    std::vector<std::string> actions;
    std::optional<std::string> status;
  };
  std::mutex mutex;
  std::map<std::string, Session> sessions;

  static Store& instance() {
    static Store store;
    return store;
  }
};

// A session of one member, kept in this process: nobody else receives what it sends.
class EmbeddedBackend : public Backend {
 public:
  EmbeddedBackend(const MemberInfo& info, std::shared_ptr<PortPoster> poster)
      : sessionId_(info.sessionId), poster_(std::move(poster)) {}

  void start() override {
    poster_->integer(DORVAK_EVENT_START_CONNECT);
    poster_->integer(DORVAK_EVENT_CONNECTING);
    poster_->integer(DORVAK_EVENT_CONNECTED);
    poster_->integer(DORVAK_EVENT_FETCHING_HISTORY);
    Store::Session copy;
    {
      auto& store = Store::instance();
      std::lock_guard lock(store.mutex);
      copy = store.sessions[sessionId_];
    }
    poster_->history(copy.actions, copy.status, 0);
    poster_->integer(DORVAK_EVENT_DATA_DEALT);
  }

  void send(EntryKind kind, std::string data) override {
    if (kind != EntryKind::action && kind != EntryKind::status && kind != EntryKind::screen) return;
    auto& store = Store::instance();
    {
      std::lock_guard lock(store.mutex);
      if (ended_) return;
      auto& session = store.sessions[sessionId_];
      if (kind == EntryKind::status) {
        session.status = std::move(data);
        return;
      }
      if (kind == EntryKind::screen) {
        // The page started over: a member who joins again gets what follows only.
        session.actions.clear();
      } else {
        session.actions.push_back(data);
      }
    }
    if (kind == EntryKind::screen) {
      poster_->command("ownScreenStored", "", false);
      return;
    }
    // Stored at once, on top of the log: the board hears so, as from any session.
    poster_->command("ownActionStored", data, false);
  }

  void close() override {}
  void leave() override {}

  void end() override {
    {
      std::lock_guard lock(Store::instance().mutex);
      ended_ = true;
    }
    poster_->closed();
    poster_->silence();
  }

  void networkChanged() override {}
  void ensureConnected() override {}

 private:
  std::string sessionId_;
  std::shared_ptr<PortPoster> poster_;
  bool ended_ = false;  // guarded by the store's mutex
};

}  // namespace

std::unique_ptr<Backend> makeEmbeddedBackend(const MemberInfo& info,
                                             std::shared_ptr<PortPoster> poster) {
  return std::make_unique<EmbeddedBackend>(info, std::move(poster));
}

}  // namespace dorvak
