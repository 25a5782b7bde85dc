#pragma once

#include <optional>
#include <string>

namespace dorvak {

// redis://[user:password@]host[:port][/db]; user and password may be percent-encoded.
struct RedisUrl {
  std::string host;
  int port = 6379;
  std::string user;  // empty: the default user
  std::string password;
  bool hasPassword = false;
  int db = 0;

  static std::optional<RedisUrl> parse(const std::string& text, std::string* error);
};

// A session id names keys inside a hash tag, so it must not hold the tag's braces.
bool validSessionId(const std::string& sessionId);

}  // namespace dorvak
