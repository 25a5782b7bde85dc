/*
 * Works out which cluster node serves a key, be it from the key's text, a redirection error or a
 * CLUSTER SLOTS reply. keySlot gives the slot that nodeForSlot looks up, while redirectOf takes
 * the node straight from the error text. No state is kept and no command is sent: replies are only
 * read and stay the caller's, and what cannot be parsed comes back empty.
 */
#include "redis_cluster.h"

#include <charconv>
#include <string_view>

namespace dorvak {

namespace {

// CRC16-CCITT (XMODEM), as Redis Cluster hashes keys.
uint16_t crc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char b : bytes) {
    // The byte enters at the top and leaves high bit first, from a zero start; "123456789" gives
    // 0x31C3, a handy check after a change.
    crc ^= static_cast<uint16_t>(b) << 8;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::optional<int> portNumber(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: from_chars stops early on "6381x", which is refused, not
  // read as 6381.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

uint16_t keySlot(const std::string& key) {
  std::string_view hashed = key;
  const auto open = key.find('{');
  if (open != std::string::npos) {
    const auto close = key.find('}', open + 1);
    // Only the first '{' is looked at: "wb:{ab}:log" hashes "ab", but "x{}{ab}" is hashed whole.
    if (close != std::string::npos && close > open + 1)
      hashed = std::string_view(key).substr(open + 1, close - open - 1);
  }
  return crc16(hashed) & 16383;
}

std::optional<Redirect> redirectOf(const redisReply* reply) {
  if (!reply || reply->type != REDIS_REPLY_ERROR) return std::nullopt;
  const std::string_view text(reply->str, reply->len);
  Redirect r;
  std::string_view rest;
  if (text.rfind("MOVED ", 0) == 0) {
    rest = text.substr(6);
  } else if (text.rfind("ASK ", 0) == 0) {
    r.ask = true;
    rest = text.substr(4);
  } else {
    return std::nullopt;
  }
  const auto blank = rest.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view address = rest.substr(blank + 1);
  // The last colon, since an IPv6 host has its own: "::1:6381" splits into "::1" and 6381.
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto port = portNumber(address.substr(colon + 1));
  if (!port) return std::nullopt;
  r.node.host = std::string(address.substr(0, colon));
  r.node.port = *port;
  if (r.node.host.size() > 2 && r.node.host.front() == '[' && r.node.host.back() == ']')
    r.node.host = r.node.host.substr(1, r.node.host.size() - 2);
  return r;
}

std::optional<RedisNode> nodeForSlot(const redisReply* slots, uint16_t slot,
                                     const RedisNode& seed) {
  if (!slots || slots->type != REDIS_REPLY_ARRAY) return std::nullopt;
  for (size_t i = 0; i < slots->elements; ++i) {
    const redisReply* range = slots->element[i];
    // A range holds its low slot, its high slot, the master, then any replicas: 0, 5460, [host,
    // port] covers slot 3999.
    if (!range || range->type != REDIS_REPLY_ARRAY || range->elements < 3) continue;
    const redisReply* low = range->element[0];
    const redisReply* high = range->element[1];
    const redisReply* master = range->element[2];
    if (low->type != REDIS_REPLY_INTEGER || high->type != REDIS_REPLY_INTEGER) continue;
    if (slot < low->integer || slot > high->integer) continue;
    if (master->type != REDIS_REPLY_ARRAY || master->elements < 2) return std::nullopt;
    const redisReply* host = master->element[0];
    const redisReply* port = master->element[1];
    if (port->type != REDIS_REPLY_INTEGER || port->integer < 1 || port->integer > 65535)
      return std::nullopt;
    // The seed lends only its host; the port is the listed one.
    RedisNode node{seed.host, static_cast<int>(port->integer)};
    if (host->type == REDIS_REPLY_STRING && host->len > 0 && std::string_view(host->str) != "?")
      node.host.assign(host->str, host->len);
    return node;
  }
  return std::nullopt;
}

}  // namespace dorvak
