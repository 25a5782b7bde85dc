#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dorvak_mars.h"

namespace dorvak {

// Posts to the board's reply port from any thread of the library, one post at a time so that
// the board sees them in the order they were made. Once silenced it posts nothing more.
class PortPoster {
 public:
  PortPoster(const DorvakPortApi* api, int64_t port) : api_(api), port_(port) {}

  void command(const std::string& command, const std::string& content, bool flag);
  void integer(int64_t code);
  // The texts stay alive until the post has returned; the board copies them.
  void history(const std::vector<std::string>& actions, const std::optional<std::string>& status,
               int64_t fetchType);
  void history(const std::vector<const char*>& texts, const std::optional<std::string>& status,
               int64_t fetchType);
  // Posts 99 unless it was posted before.
  void closed();
  void silence();

 private:
  std::mutex mutex_;
  const DorvakPortApi* api_;
  int64_t port_;
  bool silenced_ = false;
  bool closedPosted_ = false;
};

}  // namespace dorvak
