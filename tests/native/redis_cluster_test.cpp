#include "redis_cluster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mars_client.h"
#include "tests/native/recording_port.h"
#include "tests/native/redis_cluster_server.h"
#include "tests/native/redis_server.h"

namespace {

TEST(RedisClusterSlotTest, KeysHashByTheirTagAsRedisClusterDoes) {
  const struct {
    const char* key;
    uint16_t slot;
  } cases[] = {
      {"123456789", 12739},  // CRC16-XMODEM's check value 0x31C3
      {"foo", 12182},
      {"{user1000}.following", dorvak::keySlot("user1000")},
      {"wb:{s1}:log", dorvak::keySlot("s1")},
      {"{}.x", dorvak::keySlot("{}.x")},  // an empty tag hashes the whole key
      {"a{b}{c}", dorvak::keySlot("b")},  // the first tag counts
      {"no}tag{", dorvak::keySlot("no}tag{")},
  };
  for (const auto& c : cases) EXPECT_EQ(dorvak::keySlot(c.key), c.slot) << c.key;
  EXPECT_NE(dorvak::keySlot("{}.x"), dorvak::keySlot(""));
}

TEST(RedisClusterSlotTest, RedirectionsNameTheNodeAndWhetherTheyLast) {
  auto reply = [](const std::string& text) {
    redisReply r{};
    r.type = REDIS_REPLY_ERROR;
    r.str = const_cast<char*>(text.c_str());
    r.len = text.size();
    return dorvak::redirectOf(&r);
  };
  const auto moved = reply("MOVED 3999 127.0.0.1:6381");
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->ask);
  EXPECT_EQ(moved->node, (dorvak::RedisNode{"127.0.0.1", 6381}));
  const auto ask = reply("ASK 12 [::1]:7000");
  ASSERT_TRUE(ask);
  EXPECT_TRUE(ask->ask);
  EXPECT_EQ(ask->node, (dorvak::RedisNode{"::1", 7000}));
  for (const char* other : {"ERR unknown", "MOVED 3999", "MOVED 1 host:0", "MOVED 1 host:x", "ASK"})
    EXPECT_FALSE(reply(other)) << other;
  EXPECT_FALSE(dorvak::redirectOf(nullptr));
}

struct ClusterMember {
  RecordingPort port;
  dorvak::MarsClient client;

  ClusterMember(const std::string& url, const std::string& session, const std::string& qx,
                int role) {
    client.setPortApi(RecordingPort::api());
    client.registerPort(port.id());
    client.setInfo("成员", qx.c_str(), role, session.c_str(), "1001", url.c_str());
    client.setMoreInfo(200, 0);
  }
  bool join() { return client.start() == 0 && port.waitForEvent(DORVAK_EVENT_DATA_DEALT); }
  // Live actions and those caught up after a redirection, in order.
  std::vector<std::string> received() { return receivedIn(port.posts()); }
  static std::vector<std::string> receivedIn(const std::vector<Posted>& posts) {
    std::vector<std::string> all;
    for (const auto& p : posts) {
      if (p.isCommand("syncActionData")) all.push_back(p.content);
      if (p.kind == Posted::bytes && p.fetchType == 1)
        all.insert(all.end(), p.actions.begin(), p.actions.end());
    }
    return all;
  }
  bool waitForReceived(size_t count) {
    return port.waitFor([&](const auto& posts) { return receivedIn(posts).size() >= count; },
                        std::chrono::seconds(60));
  }
};

// A session id whose slot lies on the given node.
std::string sessionOn(RedisCluster& cluster, int node, const std::string& stem) {
  for (int i = 0;; ++i) {
    const std::string id = stem + std::to_string(i);
    if (cluster.ownerOf(dorvak::keySlot(id)) == node) return id;
  }
}

// The process's readers on a node (each member keeps its own idle link besides).
size_t readersOn(RedisServer& node) {
  const std::string list = node.command({"CLIENT", "LIST"});
  size_t count = 0;
  for (size_t at = 0; (at = list.find("name=dorvak-reader ", at)) != std::string::npos; ++at)
    ++count;
  return count;
}

TEST(RedisClusterTest, MembersOnOneNodeShareItsReadersAndComeBackWhenTheyAreCut) {
  RedisCluster cluster;
  ASSERT_TRUE(cluster.ready()) << "the three-node cluster did not start";
  // Two sessions on the second node, one on the third, each with an owner and a guest here.
  const std::vector<std::string> sessions{sessionOn(cluster, 1, "p"), sessionOn(cluster, 1, "q"),
                                          sessionOn(cluster, 2, "r")};
  std::vector<std::unique_ptr<ClusterMember>> owners, guests;
  for (const auto& session : sessions) {
    owners.push_back(std::make_unique<ClusterMember>(cluster.url(0), session, "1001", 0));
    ASSERT_TRUE(owners.back()->join());
    guests.push_back(std::make_unique<ClusterMember>(cluster.url(0), session, "2002", 1));
    ASSERT_TRUE(guests.back()->join());
  }
  auto text = [](const char* what, size_t s) { return what + std::to_string(s); };
  for (size_t s = 0; s < sessions.size(); ++s) {
    owners[s]->client.send(dorvak::EntryKind::action, text("before ", s).c_str());
    ASSERT_TRUE(guests[s]->waitForReceived(1));
  }
  // Six members, one reader per session at most, on the sessions' own nodes; counted once every
  // session's reader has delivered, since a join may return before its reader has connected.
  EXPECT_EQ(readersOn(cluster.node(0)), 0u);
  const size_t shared = readersOn(cluster.node(1));
  EXPECT_GE(shared, 1u);
  EXPECT_LE(shared, 2u);
  EXPECT_EQ(readersOn(cluster.node(2)), 1u);

  // Cutting the second node's readers starts their members over, with an empty increment.
  ASSERT_EQ(cluster.node(1).killClients("dorvak-reader"), static_cast<int>(shared));
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_TRUE(owners[s]->port.waitForHistory(1));
    EXPECT_TRUE(guests[s]->port.waitForHistory(1));
  }
  for (size_t s = 0; s < sessions.size(); ++s) {
    owners[s]->client.send(dorvak::EntryKind::action, text("after ", s).c_str());
    ASSERT_TRUE(guests[s]->waitForReceived(2));
    EXPECT_EQ(guests[s]->received(),
              (std::vector<std::string>{text("before ", s), text("after ", s)}));
    EXPECT_TRUE(owners[s]->received().empty());
  }
  for (size_t s = 0; s < 2; ++s)
    EXPECT_TRUE(RecordingPort::histories(guests[s]->port.posts(), 1).at(0).actions.empty());
  EXPECT_TRUE(RecordingPort::histories(guests[2]->port.posts(), 1).empty());
  EXPECT_EQ(readersOn(cluster.node(1)), shared);
}

TEST(RedisClusterTest, SessionsOnDifferentNodesFollowTheirSlotAcrossAMove) {
  RedisCluster cluster;
  ASSERT_TRUE(cluster.ready()) << "the three-node cluster did not start";
  // Both sessions are reached through the first node: the second lies on another one.
  const std::string first = sessionOn(cluster, 0, "a");
  const std::string second = sessionOn(cluster, 1, "b");
  const std::string seed = cluster.url(0);
  std::vector<std::unique_ptr<ClusterMember>> owners, guests;
  for (const auto& session : {first, second}) {
    owners.push_back(std::make_unique<ClusterMember>(seed, session, "1001", 0));
    ASSERT_TRUE(owners.back()->join());
    guests.push_back(std::make_unique<ClusterMember>(seed, session, "2002", 1));
    ASSERT_TRUE(guests.back()->join());
  }
  for (size_t s = 0; s < 2; ++s) {
    owners[s]->client.send(dorvak::EntryKind::action, ("to " + std::to_string(s)).c_str());
    ASSERT_TRUE(guests[s]->waitForReceived(1));
    EXPECT_EQ(guests[s]->received(), std::vector<std::string>{"to " + std::to_string(s)});
  }
  // Each session's keys are where its slot is, and nowhere else.
  EXPECT_EQ(cluster.node(0).command({"EXISTS", "wb:{" + first + "}:log"}), "1");
  EXPECT_EQ(cluster.node(1).command({"EXISTS", "wb:{" + second + "}:log"}), "1");

  // A board has joined once its history is dealt, which may be before its own join entry is
  // stored. A writer's first entry cannot be stored mid-move (its keys exist on neither node,
  // so both answer TRYAGAIN): both joins and "to 1" are in before the move starts.
  const std::string log = "wb:{" + second + "}:log";
  ASSERT_TRUE(cluster.node(1).waitForLength(log, "3"));
  // The second session's slot moves to the third node while both of its boards are in it.
  std::unique_ptr<ClusterMember> joiner;
  ASSERT_TRUE(cluster.moveSlot(dorvak::keySlot(second), 1, 2, [&] {
    // A board joining now reads through ASK; its join entry waits for the hand-over.
    joiner = std::make_unique<ClusterMember>(seed, second, "4004", 1);
    EXPECT_TRUE(joiner->join());
    // The old node answers ASK: the append goes to the new one, once.
    owners[1]->client.send(dorvak::EntryKind::action, "while moving");
    EXPECT_TRUE(cluster.node(2).waitForLength(log, "4"));
  }));
  ASSERT_TRUE(joiner);
  owners[1]->client.send(dorvak::EntryKind::action, "moved");  // answered MOVED
  ASSERT_TRUE(guests[1]->waitForReceived(3));
  guests[1]->client.send(dorvak::EntryKind::action, "back");
  ASSERT_TRUE(owners[1]->waitForReceived(1));
  EXPECT_EQ(guests[1]->received(), (std::vector<std::string>{"to 1", "while moving", "moved"}));
  EXPECT_EQ(owners[1]->received(), std::vector<std::string>{"back"});
  ASSERT_TRUE(joiner->waitForReceived(3));
  EXPECT_EQ(joiner->received(), (std::vector<std::string>{"while moving", "moved", "back"}));
  EXPECT_EQ(RecordingPort::histories(joiner->port.posts(), 0).at(0).actions,
            std::vector<std::string>{"to 1"});
  // Every entry once: three joins, four actions.
  EXPECT_TRUE(cluster.node(2).waitForLength(log, "7"));
  // A board that joins now gets the whole history from the new node.
  ClusterMember late(seed, second, "3003", 1);
  ASSERT_TRUE(late.join());
  EXPECT_EQ(RecordingPort::histories(late.port.posts(), 0).at(0).actions,
            (std::vector<std::string>{"to 1", "while moving", "moved", "back"}));
}

}  // namespace
