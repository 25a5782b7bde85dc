/*
 * Starts a three-node Redis Cluster for tests and lets them move a slot between nodes while
 * clients are using it. The constructor launches the servers, has redis-cli join them, then polls
 * until each node reports a healthy state; only then does ready() turn true. Check ready() before
 * anything else, because a failed start can leave later entries of nodes_ null. Slot lookups query
 * the live nodes each time instead of caching a layout, so they follow moves made by moveSlot.
 */
#pragma once

#include <hiredis/hiredis.h>

#include <QProcess>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/native/redis_server.h"

// Three masters on free loopback ports, every slot assigned; stopped with the test.
class RedisCluster {
 public:
  RedisCluster() {
    const QStringList args{"--cluster-enabled", "yes",  "--cluster-node-timeout", "5000",
                           "--maxclients",      "20000"};
    QStringList addresses;
    for (auto& node : nodes_) {
      node = std::make_unique<RedisServer>(args, true);
      if (!node->ready()) return;
      addresses << "127.0.0.1:" + QString::number(node->port());
    }
    QProcess create;
    create.start("redis-cli", QStringList{"--cluster", "create"} + addresses +
                                  QStringList{"--cluster-replicas", "0", "--cluster-yes"});
    // The wait is in milliseconds, so redis-cli gets one minute; a timeout or nonzero exit leaves
    // ready_ false.
    if (!create.waitForFinished(60000) || create.exitCode() != 0) return;
    ready_ = waitUntilSettled();
  }

  bool ready() const { return ready_; }
  RedisServer& node(int i) { return *nodes_[i]; }
  std::string url(int i) const { return nodes_[i]->url(); }
  // The node that serves the slot, by index.
  int ownerOf(uint16_t slot) {
    for (int i = 0; i < 3; ++i)
      if (servesSlot(i, slot)) return i;
    return -1;
  }
  std::string id(int i) { return node(i).command({"CLUSTER", "MYID"}); }

  // Moves a slot and its keys between nodes the way redis-cli --cluster reshard does; `between`
  // runs once the keys are on the target but before the slot is handed over (ASK time).
  bool moveSlot(uint16_t slot, int from, int to, const std::function<void()>& between) {
    const std::string s = std::to_string(slot);
    // The target must be importing before the source is migrating, since from then on the source
    // answers ASK for keys it no longer holds.
    if (node(to).command({"CLUSTER", "SETSLOT", s, "IMPORTING", id(from)}) != "OK") return false;
    if (node(from).command({"CLUSTER", "SETSLOT", s, "MIGRATING", id(to)}) != "OK") return false;
    // Each pass fetches at most 100 keys, and MIGRATE removes them from the source, so the next
    // pass sees the rest. With 250 keys, three batches move and a fourth, empty lookup ends the
    // loop.
    while (true) {
      const auto keys = keysInSlot(from, slot);
      if (keys.empty()) break;
      std::vector<std::string> migrate{
          "MIGRATE", "127.0.0.1", std::to_string(node(to).port()), "", "0", "10000", "KEYS"};
      migrate.insert(migrate.end(), keys.begin(), keys.end());
      if (node(from).command(migrate) != "OK") return false;
    }
    between();
    for (int i = 0; i < 3; ++i)
      if (node(i).command({"CLUSTER", "SETSLOT", s, "NODE", id(to)}) != "OK") return false;
    return true;
  }

 private:
  bool servesSlot(int i, uint16_t slot) {
    const std::string nodes = node(i).command({"CLUSTER", "NODES"});
    for (size_t start = 0; start < nodes.size();) {
      size_t end = nodes.find('\n', start);
      if (end == std::string::npos) end = nodes.size();
      const std::string line = nodes.substr(start, end - start);
      start = end + 1;
      // A node is asked only about its own line, so the answer reflects what it claims for itself.
      if (line.find("myself") == std::string::npos) continue;
      // Slot ranges are the fields after the eighth: "0-5460" or "5461".
      size_t field = 0, pos = 0;
      while (pos != std::string::npos) {
        const size_t next = line.find(' ', pos);
        const std::string token = line.substr(pos, next == std::string::npos ? next : next - pos);
        pos = next == std::string::npos ? next : next + 1;
        // Bracketed fields mark slots in migration, not ranges served.
        if (++field <= 8 || token.empty() || token[0] == '[') continue;
        const size_t dash = token.find('-');
        // For "0-5460" the dash is at 1, giving 0 and 5460; "5461" has no dash, so low and high
        // are both 5461.
        const int low = std::stoi(token.substr(0, dash));
        const int high = dash == std::string::npos ? low : std::stoi(token.substr(dash + 1));
        if (slot >= low && slot <= high) return true;
      }
    }
    return false;
  }

  std::vector<std::string> keysInSlot(int i, uint16_t slot) {
    std::vector<std::string> keys;
    redisContext* c = redisConnect("127.0.0.1", node(i).port());
    auto* r = static_cast<redisReply*>(
        redisCommand(c, "CLUSTER GETKEYSINSLOT %d 100", static_cast<int>(slot)));
    // Copying by length keeps keys that contain zero bytes intact.
    for (size_t k = 0; r && r->type == REDIS_REPLY_ARRAY && k < r->elements; ++k)
      keys.emplace_back(r->element[k]->str, r->element[k]->len);
    freeReplyObject(r);
    redisFree(c);
    return keys;
  }

  // Every node says the cluster is ok and knows who serves every slot.
  bool waitUntilSettled() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      bool settled = true;
      // Stops at the first node that is not ok, then all are asked again after 100 ms.
      for (int i = 0; i < 3 && settled; ++i)
        settled =
            node(i).command({"CLUSTER", "INFO"}).find("cluster_state:ok") != std::string::npos;
      if (settled) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::array<std::unique_ptr<RedisServer>, 3> nodes_;
  bool ready_ = false;
};
