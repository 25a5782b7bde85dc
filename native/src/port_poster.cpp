/*
 * Hands events to the board's callbacks, holding the mutex through each call. So silence() returns
 * only after a post in progress has finished, and a callback must not post through the same object
 * on its own thread, or it would deadlock.
 */
#include "port_poster.h"

#include <cstring>

namespace dorvak {

void PortPoster::command(const std::string& command, const std::string& content, bool flag) {
  std::lock_guard lock(mutex_);
  if (silenced_) return;
  api_->postCommand(port_, command.c_str(), content.c_str(), flag);
}

void PortPoster::integer(int64_t code) {
  std::lock_guard lock(mutex_);
  if (silenced_) return;
  api_->postInteger(port_, code);
}

void PortPoster::history(const std::vector<std::string>& actions,
                         const std::optional<std::string>& status, int64_t fetchType) {
  std::vector<const char*> texts;
  texts.reserve(actions.size());
  for (const auto& a : actions) texts.push_back(a.c_str());
  history(texts, status, fetchType);
}

void PortPoster::history(const std::vector<const char*>& texts,
                         const std::optional<std::string>& status, int64_t fetchType) {
  DorvakHistoryRecord record{};
  // Addresses travel as integers, with 0 for none: no status gives 0, while an empty status still
  // gives the address of an empty string.
  record.syncContents = texts.empty() ? 0 : reinterpret_cast<uintptr_t>(texts.data());
  record.syncCount = static_cast<int64_t>(texts.size());
  record.update = status ? reinterpret_cast<uintptr_t>(status->c_str()) : 0;
  record.fetchType = fetchType;
  static_assert(sizeof(record) == 32);
  uint8_t bytes[32];
  std::memcpy(bytes, &record, sizeof bytes);  // little-endian on every target we build for
  std::lock_guard lock(mutex_);
  if (silenced_) return;
  api_->postBytes(port_, bytes, sizeof bytes);
}

// The flag lets the reader, on a close entry, and end() both call this with one event posted. It
// must come before silence(), which would swallow it.
void PortPoster::closed() {
  std::lock_guard lock(mutex_);
  if (silenced_ || closedPosted_) return;
  closedPosted_ = true;
  api_->postInteger(port_, DORVAK_EVENT_CLOSED);
}

void PortPoster::silence() {
  std::lock_guard lock(mutex_);
  silenced_ = true;
}

}  // namespace dorvak
