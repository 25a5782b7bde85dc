#pragma once

#include <hiredis/hiredis.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dorvak {

// Where a Redis Cluster keeps a key, and what its redirections say. A session is one hash slot,
// so a link needs only the node that serves that slot.
struct RedisNode {
  std::string host;
  int port = 0;

  bool operator==(const RedisNode&) const = default;
};

// The key's hash slot: CRC16 of its hash tag (the first non-empty {...}) or of the whole key.
uint16_t keySlot(const std::string& key);

struct Redirect {
  bool ask = false;  // ASK: this one command, once; MOVED: from now on
  RedisNode node;
};

// "MOVED 3999 127.0.0.1:6381" or "ASK 3999 127.0.0.1:6381"; nothing for any other reply.
std::optional<Redirect> redirectOf(const redisReply* reply);

// The master that serves the slot in a CLUSTER SLOTS reply; empty when none does. A node
// listed without an address is the one that answered (seed).
std::optional<RedisNode> nodeForSlot(const redisReply* slots, uint16_t slot, const RedisNode& seed);

}  // namespace dorvak
