#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dorvak_mars.h"

// One thing the library posted, copied when it was posted.
struct Posted {
  enum Kind { command, integer, bytes } kind = integer;
  std::string name;  // command
  std::string content;
  bool flag = false;
  int64_t value = 0;  // integer
  size_t length = 0;  // bytes
  std::vector<std::string> actions;
  std::optional<std::string> status;
  int64_t fetchType = -1;
  bool nullContents = false;

  bool isEvent(int64_t code) const { return kind == integer && value == code; }
  bool isCommand(const std::string& n) const { return kind == command && name == n; }
};

// A reply port that records every post; waits are event-driven with a generous limit.
class RecordingPort {
 public:
  RecordingPort() {
    std::lock_guard lock(registryMutex());
    id_ = ++nextId();
    registry()[id_] = this;
  }
  ~RecordingPort() {
    std::lock_guard lock(registryMutex());
    registry().erase(id_);
  }
  RecordingPort(const RecordingPort&) = delete;
  RecordingPort& operator=(const RecordingPort&) = delete;

  int64_t id() const { return id_; }
  static const DorvakPortApi* api() {
    static const DorvakPortApi table{DORVAK_PORT_API_VERSION, &postCommand, &postInteger,
                                     &postBytes};
    return &table;
  }

  std::vector<Posted> posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  // True when the posts came to satisfy the predicate in time.
  bool waitFor(const std::function<bool(const std::vector<Posted>&)>& done,
               std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(posts_); });
  }
  bool waitForEvent(int64_t code, size_t count = 1) {
    return waitFor([&](const auto& p) { return countEvents(p, code) >= count; });
  }
  bool waitForHistory(int64_t fetchType, size_t count = 1) {
    return waitFor([&](const auto& p) { return histories(p, fetchType).size() >= count; });
  }
  bool waitForCommands(const std::string& name, size_t count) {
    return waitFor([&](const auto& p) { return commands(p, name).size() >= count; });
  }

  static size_t countEvents(const std::vector<Posted>& p, int64_t code) {
    size_t n = 0;
    for (const auto& x : p) n += x.isEvent(code);
    return n;
  }
  static std::vector<Posted> histories(const std::vector<Posted>& p, int64_t fetchType) {
    std::vector<Posted> out;
    for (const auto& x : p)
      if (x.kind == Posted::bytes && x.fetchType == fetchType) out.push_back(x);
    return out;
  }
  static std::vector<std::string> commands(const std::vector<Posted>& p, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& x : p)
      if (x.isCommand(name)) out.push_back(x.content);
    return out;
  }
  // The integers and the history records, in post order ("h0" for a full history).
  static std::vector<std::string> trace(const std::vector<Posted>& p) {
    std::vector<std::string> out;
    for (const auto& x : p) {
      if (x.kind == Posted::integer) out.push_back(std::to_string(x.value));
      if (x.kind == Posted::bytes) out.push_back("h" + std::to_string(x.fetchType));
    }
    return out;
  }

 private:
  static std::mutex& registryMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<int64_t, RecordingPort*>& registry() {
    static std::map<int64_t, RecordingPort*> r;
    return r;
  }
  static int64_t& nextId() {
    static int64_t n = 1000;
    return n;
  }
  static bool add(int64_t port, Posted p) {
    std::lock_guard registryLock(registryMutex());
    auto it = registry().find(port);
    if (it == registry().end()) return false;
    RecordingPort* self = it->second;
    std::lock_guard lock(self->mutex_);
    self->posts_.push_back(std::move(p));
    self->changed_.notify_all();
    return true;
  }
  static bool postCommand(int64_t port, const char* command, const char* content, bool flag) {
    Posted p;
    p.kind = Posted::command;
    p.name = command;
    p.content = content;
    p.flag = flag;
    return add(port, std::move(p));
  }
  static bool postInteger(int64_t port, int64_t value) {
    Posted p;
    p.value = value;
    return add(port, std::move(p));
  }
  static bool postBytes(int64_t port, const uint8_t* data, size_t length) {
    Posted p;
    p.kind = Posted::bytes;
    p.length = length;
    if (length >= sizeof(DorvakHistoryRecord)) {
      DorvakHistoryRecord r;
      std::memcpy(&r, data, sizeof r);
      p.fetchType = r.fetchType;
      p.nullContents = r.syncContents == 0;
      const auto* texts = reinterpret_cast<const char* const*>(r.syncContents);
      for (int64_t i = 0; texts && i < r.syncCount; ++i) p.actions.emplace_back(texts[i]);
      if (r.update) p.status = reinterpret_cast<const char*>(r.update);
    }
    return add(port, std::move(p));
  }

  int64_t id_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Posted> posts_;
};
