#include "redis_backend.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "mars_client.h"
#include "tests/native/recording_port.h"
#include "tests/native/redis_server.h"

namespace {

constexpr const char* kOwnerNumber = "1001";

// One board's long link, with the port it reports to.
struct RedisMember {
  RecordingPort port;
  dorvak::MarsClient client;

  RedisMember(const std::string& url, const std::string& session, const std::string& qx, int role) {
    client.setPortApi(RecordingPort::api());
    client.registerPort(port.id());
    client.setInfo("成员", qx.c_str(), role, session.c_str(), kOwnerNumber, url.c_str());
    client.setMoreInfo(200, 0);
  }
  // Joined once the history has been dealt with.
  bool join() { return client.start() == 0 && port.waitForEvent(DORVAK_EVENT_DATA_DEALT); }
  void sendAction(const std::string& json) { client.send(dorvak::EntryKind::action, json.c_str()); }
  std::vector<std::string> actions() {
    return RecordingPort::commands(port.posts(), "syncActionData");
  }
};

class RedisBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ready()) << "redis-server did not start"; }

  std::unique_ptr<RedisMember> member(const std::string& qx, int role, const std::string& session = "s1",
                                 const std::string& userInfo = "") {
    return std::make_unique<RedisMember>(server_.url(userInfo), session, qx, role);
  }

  RedisServer server_;
};

TEST_F(RedisBackendTest, MembersSeeEachOthersMessagesAndNeverTheirOwn) {
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto guest = member("2002", 1);
  ASSERT_TRUE(guest->join());
  ASSERT_TRUE(owner->port.waitForEvent(DORVAK_EVENT_MEMBER_JOINED));

  owner->sendAction(R"({"a":"画"})");
  owner->sendAction("");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":0})");
  owner->client.send(dorvak::EntryKind::canvas, R"({"ws_w":1600,"ws_h":900,"type":0})");
  owner->client.send(dorvak::EntryKind::laser, R"({"is_active":true})");
  owner->client.changeScreenSource();
  ASSERT_TRUE(guest->port.waitForCommands("changeScreenSource", 1));
  ASSERT_TRUE(guest->port.waitForCommands("laserPen", 1));
  const auto seen = guest->port.posts();
  EXPECT_EQ(RecordingPort::commands(seen, "syncActionData"),
            (std::vector<std::string>{R"({"a":"画"})", ""}));
  EXPECT_EQ(RecordingPort::commands(seen, "updateWbStatus"),
            std::vector<std::string>{R"({"cp":0})"});
  EXPECT_EQ(RecordingPort::commands(seen, "updateCanvasSize"),
            std::vector<std::string>{R"({"ws_w":1600,"ws_h":900,"type":0})"});
  EXPECT_EQ(RecordingPort::commands(seen, "laserPen"),
            std::vector<std::string>{R"({"is_active":true})"});

  // The owner reads the stream in order: once the guest's reply is in, its own entries are behind.
  guest->sendAction("reply");
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", 1));
  const auto ownerSaw = owner->port.posts();
  EXPECT_EQ(RecordingPort::commands(ownerSaw, "syncActionData"), std::vector<std::string>{"reply"});
  for (const char* own : {"updateWbStatus", "updateCanvasSize", "laserPen", "changeScreenSource"})
    EXPECT_TRUE(RecordingPort::commands(ownerSaw, own).empty()) << own;
  // Only the owner hears of joins.
  EXPECT_EQ(RecordingPort::countEvents(guest->port.posts(), DORVAK_EVENT_MEMBER_JOINED), 0u);
}

TEST_F(RedisBackendTest, ALateJoinerGetsTheWholeHistoryInOrderWithTheLatestStatus) {
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  std::vector<std::string> sent;
  for (int i = 0; i < 1234; ++i) {  // more than one batch of the history read
    sent.push_back(R"({"n":)" + std::to_string(i) + "}");
    owner->sendAction(sent.back());
  }
  // One writer keeps the order: once the last status is in, so is the laser move.
  owner->client.send(dorvak::EntryKind::laser, R"({"is_active":true})");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":1})");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":2})");
  // A witness has everything once it has the last status.
  auto witness = member("3003", 1);
  ASSERT_TRUE(witness->join());
  ASSERT_TRUE(witness->port.waitFor([](const auto& p) {
    auto status = RecordingPort::commands(p, "updateWbStatus");
    auto history = RecordingPort::histories(p, 0);
    return (!status.empty() && status.back() == R"({"cp":2})") ||
           (!history.empty() && history[0].status == R"({"cp":2})");
  }));

  auto late = member("2002", 1);
  ASSERT_TRUE(late->join());
  const auto posts = late->port.posts();
  EXPECT_EQ(RecordingPort::trace(posts), (std::vector<std::string>{"0", "1", "2", "5", "h0", "7"}));
  const auto history = RecordingPort::histories(posts, 0).at(0);
  EXPECT_EQ(history.actions, sent);
  EXPECT_EQ(history.status, std::optional<std::string>(R"({"cp":2})"));
  EXPECT_TRUE(RecordingPort::commands(posts, "laserPen").empty());
}

TEST_F(RedisBackendTest, ACutLinkComesBackByItselfWithoutLosingOrRepeatingAnything) {
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto guest = member("2002", 1);
  ASSERT_TRUE(guest->join());
  owner->sendAction("before");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));

  ASSERT_EQ(server_.killClients("dorvak-2002-r"), 1);
  ASSERT_TRUE(guest->port.waitForHistory(1));
  owner->sendAction("after");
  ASSERT_TRUE(guest->port.waitFor([](const auto& p) {
    std::vector<std::string> all = RecordingPort::commands(p, "syncActionData");
    for (const auto& h : RecordingPort::histories(p, 1))
      all.insert(all.end(), h.actions.begin(), h.actions.end());
    return all.size() >= 2;
  }));
  const auto posts = guest->port.posts();
  EXPECT_EQ(RecordingPort::commands(posts, "syncActionData"),
            (std::vector<std::string>{"before", "after"}));
  EXPECT_TRUE(RecordingPort::histories(posts, 1).at(0).actions.empty());
  const auto trace = RecordingPort::trace(posts);
  const std::vector<std::string> tail(trace.end() - 4, trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"3", "1", "2", "h1"}));
}

TEST_F(RedisBackendTest, AMemberKeptAwayGetsExactlyWhatItMissedAsAnIncrement) {
  ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "on", ">bob-secret", "~*", "+@all"}), "OK");
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto guest = member("2002", 1, "s1", "bob:bob-secret");
  ASSERT_TRUE(guest->join());
  auto witness = member("3003", 1);
  ASSERT_TRUE(witness->join());
  owner->sendAction("seen");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));

  // Cut and kept out: its reconnection is refused until it is let in and nudged.
  ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "off"}), "OK");
  server_.killClients("dorvak-2002-r");
  ASSERT_TRUE(guest->port.waitForEvent(DORVAK_EVENT_FAILED));
  owner->sendAction("missed 1");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":3})");
  owner->sendAction("missed 2");
  guest->sendAction("its own while away");
  // Sending is asynchronous: what was missed is in the stream once a witness has it.
  ASSERT_TRUE(witness->port.waitFor([](const auto& p) {
    auto got = RecordingPort::commands(p, "syncActionData");
    return !got.empty() && got.back() == "missed 2";
  }));
  ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "on"}), "OK");
  guest->client.makesureConnected();

  ASSERT_TRUE(guest->port.waitForHistory(1));
  const auto increment = RecordingPort::histories(guest->port.posts(), 1).at(0);
  EXPECT_EQ(increment.actions, (std::vector<std::string>{"missed 1", "missed 2"}));
  EXPECT_EQ(increment.status, std::optional<std::string>(R"({"cp":3})"));
  owner->sendAction("live again");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 2));
  EXPECT_EQ(guest->actions(), (std::vector<std::string>{"seen", "live again"}));
}

TEST_F(RedisBackendTest, TheOwnersCloseReachesEveryMemberOnce) {
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto first = member("2002", 1);
  ASSERT_TRUE(first->join());
  auto second = member("3003", 1);
  ASSERT_TRUE(second->join());
  // A participant cannot close the session for the others.
  first->client.close();
  owner->client.close();
  owner->client.end();
  EXPECT_EQ(RecordingPort::countEvents(owner->port.posts(), DORVAK_EVENT_CLOSED), 1u);
  for (auto* m : {first.get(), second.get()}) {
    ASSERT_TRUE(m->port.waitForEvent(DORVAK_EVENT_CLOSED));
    m->client.leave();
    m->client.end();
    EXPECT_EQ(RecordingPort::countEvents(m->port.posts(), DORVAK_EVENT_CLOSED), 1u);
  }
}

TEST_F(RedisBackendTest, AnAclUserOfOneSessionCannotJoinAnother) {
  ASSERT_EQ(server_.command({"ACL", "SETUSER", "carol", "on", ">carol-secret", "resetkeys",
                             "~wb:{s1}:*", "+@all"}),
            "OK");
  auto intruder = member("2002", 1, "s2", "carol:carol-secret");
  EXPECT_EQ(intruder->client.start(), 0);
  ASSERT_TRUE(intruder->port.waitForEvent(DORVAK_EVENT_FAILED));
  EXPECT_TRUE(RecordingPort::histories(intruder->port.posts(), 0).empty());
  intruder->client.end();

  auto allowed = member("2002", 1, "s1", "carol:carol-secret");
  EXPECT_TRUE(allowed->join());
  auto wrongPassword = member("2002", 1, "s1", "carol:not-it");
  EXPECT_EQ(wrongPassword->client.start(), 0);
  ASSERT_TRUE(wrongPassword->port.waitForEvent(DORVAK_EVENT_FAILED));
  EXPECT_EQ(RecordingPort::countEvents(wrongPassword->port.posts(), DORVAK_EVENT_CONNECTED), 0u);
}

TEST_F(RedisBackendTest, AServerThatIsNotThereEndsInFailedAndEndStaysPrompt) {
  // A port that is bound but never listens refuses every connection.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  RedisMember lonely("redis://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "s1", "2002", 1);
  ASSERT_EQ(lonely.client.start(), 0);
  ASSERT_TRUE(lonely.port.waitForEvent(DORVAK_EVENT_FAILED));
  lonely.sendAction("into the void");
  lonely.client.end();
  ::close(fd);
  EXPECT_EQ(RecordingPort::countEvents(lonely.port.posts(), DORVAK_EVENT_CONNECTED), 0u);
  EXPECT_EQ(RecordingPort::countEvents(lonely.port.posts(), DORVAK_EVENT_CLOSED), 1u);
}

}  // namespace
