/*
 * Splits a Redis URL into its parts and checks that a session id can stand inside a hash tag.
 * RedisUrl::parse cuts the text from the outside in: scheme, database, user and password, then
 * host and port. The order matters, since each cut decides what the next search sees. The first
 * bad part ends the parse with a reason in error, which must not be null.
 */
#include "redis_url.h"

#include <charconv>

namespace dorvak {

namespace {

std::optional<int> number(const std::string& s, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::string> percentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be there: "%41" becomes "A", while "%4" at the end fails.
    if (i + 2 >= s.size()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
    if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<RedisUrl> RedisUrl::parse(const std::string& text, std::string* error) {
  const std::string scheme = "redis://";
  auto fail = [&](const char* why) -> std::optional<RedisUrl> {
    *error = std::string("long-link host is not a redis URL: ") + why;
    return std::nullopt;
  };
  if (text.rfind(scheme, 0) != 0) return fail("it does not start with redis://");
  std::string rest = text.substr(scheme.size());
  RedisUrl url;
  // The first slash ends the address, so one inside a password must be written %2F.
  const auto slash = rest.find('/');
  if (slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest.resize(slash);
    if (!db.empty()) {
      auto n = number(db, 0, 1 << 20);
      if (!n) return fail("bad database number");
      url.db = *n;
    }
  }
  // The last '@' splits, so a password may hold a bare one: "u:p@q@host" gives password "p@q".
  const auto at = rest.rfind('@');
  if (at != std::string::npos) {
    const std::string userInfo = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = userInfo.find(':');
    if (colon == std::string::npos) return fail("a user needs a password");
    // Decoding comes after the split at the first colon, so a user name can hold a colon as %3A.
    auto user = percentDecoded(userInfo.substr(0, colon));
    auto password = percentDecoded(userInfo.substr(colon + 1));
    if (!user || !password) return fail("bad percent-encoding");
    url.user = *user;
    url.password = *password;
    url.hasPassword = true;
  }
  std::optional<std::string> port;
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) return fail("unclosed [");
    // For "[::1]:6380" close is 4, so the host is "::1" and ":6380" is left for the port.
    url.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return fail("bad port");
      port = after.substr(1);
    }
  } else {
    // Without a colon substr takes the whole text and the port stays 6379; "host:" has an empty
    // port and is refused.
    const auto colon = rest.rfind(':');
    url.host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  if (url.host.empty()) return fail("no host");
  if (port) {
    auto n = number(*port, 1, 65535);
    if (!n) return fail("bad port");
    url.port = *n;
  }
  return url;
}

// A brace would change the tag: the id "a}b" makes keys starting "wb:{a}b}:", which hash as "a".
bool validSessionId(const std::string& sessionId) {
  // The keys' hash tag is {sessionId}: an empty tag would spread them over a cluster's slots.
  return !sessionId.empty() && sessionId.find_first_of("{}") == std::string::npos;
}

}  // namespace dorvak
