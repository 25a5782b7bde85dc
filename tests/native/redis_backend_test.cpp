#include "redis_backend.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "mars_client.h"
#include "redis_link.h"
#include "session_relay.h"
#include "shared_writer.h"
#include "tests/native/recording_port.h"
#include "tests/native/redis_server.h"
#include "tests/native/reply_dropping_proxy.h"

namespace {

constexpr const char* kOwnerNumber = "1001";
// What the tests' administrator signs in with once a session is provisioned.
constexpr const char* kAdminPassword = "the-administrators-secret";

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

// An action message as a board writes it, by the member named.
std::string actionBy(const std::string& author, int type, const std::string& id) {
  return R"({"a":{"id":")" + id + R"(","type":)" + std::to_string(type) +
         R"(,"state":2,"a_u_info":{"id":")" + author +
         R"(","nickName":"x","roleType":2,"isRemoteMode":true,"isCacheMsg":false}},"g":{},"ts":1,"a_cp_id":"p1"})";
}

// A member's own link to Redis, under its own credentials, for writing past the library.
class RawLink {
 public:
  RawLink(int port, const std::string& user, const std::string& password) {
    const timeval timeout{10, 0};
    c_ = redisConnectWithTimeout("127.0.0.1", port, timeout);
    if (!user.empty()) ok_ = run({"AUTH", user, password}) == "OK";
  }
  ~RawLink() { redisFree(c_); }
  bool ok() const { return ok_; }
  // The "d" of every entry of a stream, in order.
  std::vector<std::string> dataOf(const std::string& key) {
    std::vector<std::string> out;
    auto* r = static_cast<redisReply*>(redisCommand(c_, "XRANGE %s - +", key.c_str()));
    for (size_t i = 0; r && r->type == REDIS_REPLY_ARRAY && i < r->elements; ++i) {
      const redisReply* fields = r->element[i]->element[1];
      for (size_t f = 0; f + 1 < fields->elements; f += 2)
        if (std::string(fields->element[f]->str) == "d")
          out.emplace_back(fields->element[f + 1]->str);
    }
    freeReplyObject(r);
    return out;
  }
  std::string run(const std::vector<std::string>& args) { return redisReplyText(c_, args); }
  // How many FCALLs the server has run.
  long fcalls() {
    const std::string info = run({"INFO", "commandstats"});
    const size_t at = info.find("cmdstat_fcall:calls=");
    return at == std::string::npos ? 0 : std::stol(info.substr(at + 20));
  }

  // Sends every command before reading any reply; answers how many were not errors.
  size_t pipeline(const std::vector<std::vector<std::string>>& commands) {
    for (const auto& args : commands) dorvak::appendArgv(c_, args);
    size_t ok = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      if (redisGetReply(c_, &reply) != REDIS_OK) break;
      ok += static_cast<redisReply*>(reply)->type != REDIS_REPLY_ERROR;
      freeReplyObject(reply);
    }
    return ok;
  }

 private:
  redisContext* c_ = nullptr;
  bool ok_ = true;
};

// The long-link URLs that scripts/provision-session gives a session's members; none when it
// fails. The administrator's password is `adminPassword` (none: not given).
std::map<std::string, std::string> provision(int port, const std::string& session,
                                             const QStringList& members,
                                             const QString& adminPassword = kAdminPassword) {
  const std::string here = __FILE__;
  const QString scripts =
      QString::fromStdString(here.substr(0, here.rfind("tests/native/")) + "scripts");
  QTemporaryDir dir;
  QProcess script;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("REDISCLI_AUTH");
  env.remove("REDISCLI_USER");
  if (!adminPassword.isEmpty()) env.insert("REDISCLI_AUTH", adminPassword);
  script.setProcessEnvironment(env);
  script.start(scripts + "/provision-session",
               QStringList{"-n", "127.0.0.1:" + QString::number(port), "-o", dir.path(),
                           QString::fromStdString(session)} +
                   members);
  std::map<std::string, std::string> urls;
  if (!script.waitForFinished(30000) || script.exitCode() != 0) return urls;
  for (const auto& m : members) {
    QFile file(dir.filePath(m + ".url"));
    if (file.open(QIODevice::ReadOnly))
      urls[m.toStdString()] = file.readAll().trimmed().toStdString();
  }
  return urls;
}

// "redis://user:password@host:port" into user and password.
std::pair<std::string, std::string> credentialsOf(const std::string& url) {
  const size_t start = std::string("redis://").size();
  const size_t colon = url.find(':', start);
  const size_t at = url.find('@', colon);
  return {url.substr(start, colon - start), url.substr(colon + 1, at - colon - 1)};
}

// The administrator's relay of the provisioned session, in the test's process.
std::unique_ptr<dorvak::SessionRelay> relayOf(int port, const std::string& session = "s1") {
  dorvak::RedisUrl admin;
  admin.host = "127.0.0.1";
  admin.port = port;
  admin.password = kAdminPassword;
  admin.hasPassword = true;
  return std::make_unique<dorvak::SessionRelay>(admin, session);
}

class RedisBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ready()) << "redis-server did not start"; }

  std::unique_ptr<RedisMember> memberAt(const std::string& url, const std::string& qx, int role,
                                        const std::string& session = "s1") {
    return std::make_unique<RedisMember>(url, session, qx, role);
  }

  std::unique_ptr<RedisMember> member(const std::string& qx, int role,
                                      const std::string& session = "s1",
                                      const std::string& userInfo = "") {
    return std::make_unique<RedisMember>(server_.url(userInfo), session, qx, role);
  }

  // The owner, and a member whose link runs through the proxy, both joined and both joins
  // stored: the member's next append is its first action.
  std::pair<std::unique_ptr<RedisMember>, std::unique_ptr<RedisMember>> ownerAndSenderThrough(
      ReplyDroppingProxy& proxy) {
    auto owner = member(kOwnerNumber, 0);
    EXPECT_TRUE(owner->join());
    // A board has joined once its history is dealt: its join entry may still be on the way.
    EXPECT_TRUE(server_.waitForLength("wb:{s1}:log", "1"));
    auto sender = memberAt("redis://127.0.0.1:" + std::to_string(proxy.port()), "2002", 1);
    EXPECT_TRUE(sender->join());
    // Its join is stored once the owner hears of it.
    EXPECT_TRUE(owner->port.waitForEvent(DORVAK_EVENT_MEMBER_JOINED));
    return {std::move(owner), std::move(sender)};
  }

  // The log holds the two joins, then what the sender sent, each once and in order.
  void expectStoredOnceAfterTheJoins(const std::vector<std::string>& sent) {
    RawLink admin(server_.port(), "", "");
    const std::vector<std::string> stored = admin.dataOf("wb:{s1}:log");
    ASSERT_EQ(stored.size(), sent.size() + 2);
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 2, stored.end()), sent);
  }

  // An owner, a guest signed in as "bob" and a witness; after the owner's `first` reached the
  // guest, the guest is cut and its reconnection refused until letBackIn().
  struct KeptAway {
    std::unique_ptr<RedisMember> owner, guest, witness;
  };
  void keepGuestAway(KeptAway& k, const char* first) {
    ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "on", ">bob-secret", "~*", "+@all"}), "OK");
    k.owner = member(kOwnerNumber, 0);
    ASSERT_TRUE(k.owner->join());
    k.guest = member("2002", 1, "s1", "bob:bob-secret");
    ASSERT_TRUE(k.guest->join());
    k.witness = member("3003", 1);
    ASSERT_TRUE(k.witness->join());
    k.owner->sendAction(first);
    ASSERT_TRUE(k.guest->port.waitForCommands("syncActionData", 1));
    ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "off"}), "OK");
    server_.killClients("dorvak-2002-r");
    ASSERT_TRUE(k.guest->port.waitForEvent(DORVAK_EVENT_FAILED));
  }
  void letBackIn(KeptAway& k) {
    ASSERT_EQ(server_.command({"ACL", "SETUSER", "bob", "on"}), "OK");
    k.guest->client.makesureConnected();
  }

  // The owner and the guest 2002 joined, and the owner's "before" relayed to the guest.
  void ownerAndGuestPastOneAction(std::unique_ptr<RedisMember>& owner,
                                  std::unique_ptr<RedisMember>& guest) {
    owner = member(kOwnerNumber, 0);
    ASSERT_TRUE(owner->join());
    guest = member("2002", 1);
    ASSERT_TRUE(guest->join());
    owner->sendAction("before");
    ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));
  }

  // A session provisioned for `members`, 1001, 2002 and 3003 among them: the owner 1001 and the
  // guest 2002 joined with their own users, 3003 too when `attackerJoins`, and a raw link to
  // Redis signed in as 3003.
  struct Provisioned {
    std::map<std::string, std::string> urls;
    std::unique_ptr<RedisMember> owner, guest, attacker;
    std::unique_ptr<RawLink> raw;
    std::unique_ptr<dorvak::SessionRelay> relay;
  };
  void provisionWithAttacker(Provisioned& p, const QStringList& members, bool attackerJoins,
                             bool relayed = true) {
    p.urls = provision(server_.port(), "s1", members);
    ASSERT_EQ(p.urls.size(), size_t(members.size())) << "scripts/provision-session failed";
    if (relayed) p.relay = relayOf(server_.port());
    p.owner = memberAt(p.urls.at("1001"), kOwnerNumber, 0);
    ASSERT_TRUE(p.owner->join());
    p.guest = memberAt(p.urls.at("2002"), "2002", 1);
    ASSERT_TRUE(p.guest->join());
    if (attackerJoins) {
      p.attacker = memberAt(p.urls.at("3003"), "3003", 1);
      ASSERT_TRUE(p.attacker->join());
    }
    const auto [user, password] = credentialsOf(p.urls.at("3003"));
    p.raw = std::make_unique<RawLink>(server_.port(), user, password);
    ASSERT_TRUE(p.raw->ok());
  }

  // How many links to the server carry this client name.
  size_t linksNamed(const std::string& name) {
    const std::string list = server_.command({"CLIENT", "LIST"});
    size_t count = 0;
    for (size_t at = 0; (at = list.find("name=" + name + " ", at)) != std::string::npos; ++at)
      ++count;
    return count;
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
  owner->client.send(dorvak::EntryKind::canvas, R"({"ws_w":1280,"ws_h":720,"type":0})");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":1})");
  owner->client.send(dorvak::EntryKind::canvas, R"({"ws_w":1600,"ws_h":900,"type":0})");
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
  // The latest canvas size, so the joiner draws the history as the owner does.
  EXPECT_EQ(RecordingPort::commands(posts, "updateCanvasSize"),
            std::vector<std::string>{R"({"ws_w":1600,"ws_h":900,"type":0})"});
}

TEST_F(RedisBackendTest, ACutLinkComesBackByItselfWithoutLosingOrRepeatingAnything) {
  std::unique_ptr<RedisMember> owner, guest;
  ASSERT_NO_FATAL_FAILURE(ownerAndGuestPastOneAction(owner, guest));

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

TEST_F(RedisBackendTest, MembersInOneProcessShareOneReaderAndAllComeBackWhenItIsCut) {
  std::vector<std::unique_ptr<RedisMember>> members;
  for (const char* session : {"s1", "s2"}) {
    members.push_back(member(kOwnerNumber, 0, session));
    ASSERT_TRUE(members.back()->join());
    members.push_back(member("2002", 1, session));
    ASSERT_TRUE(members.back()->join());
    ASSERT_TRUE(members[members.size() - 2]->port.waitForEvent(DORVAK_EVENT_MEMBER_JOINED));
  }
  auto readers = [&] { return linksNamed("dorvak-reader"); };
  // Four members, one reader per session at most (the sessions may fall to one reader).
  const size_t shared = readers();
  EXPECT_GE(shared, 1u);
  EXPECT_LE(shared, 2u);
  members[0]->sendAction("s1 before");
  members[2]->sendAction("s2 before");
  ASSERT_TRUE(members[1]->port.waitForCommands("syncActionData", 1));
  ASSERT_TRUE(members[3]->port.waitForCommands("syncActionData", 1));

  ASSERT_EQ(server_.killClients("dorvak-reader"), static_cast<int>(shared));
  for (auto& m : members) ASSERT_TRUE(m->port.waitForHistory(1));
  members[0]->sendAction("s1 after");
  members[3]->sendAction("s2 after");
  ASSERT_TRUE(members[1]->port.waitForCommands("syncActionData", 2));
  ASSERT_TRUE(members[2]->port.waitForCommands("syncActionData", 1));
  EXPECT_EQ(members[1]->actions(), (std::vector<std::string>{"s1 before", "s1 after"}));
  EXPECT_EQ(members[2]->actions(), std::vector<std::string>{"s2 after"});
  EXPECT_EQ(members[3]->actions(), std::vector<std::string>{"s2 before"});
  EXPECT_TRUE(members[0]->actions().empty());
  for (auto& m : members) {
    const auto posts = m->port.posts();
    EXPECT_TRUE(RecordingPort::histories(posts, 1).at(0).actions.empty());
    const auto trace = RecordingPort::trace(posts);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
              (std::vector<std::string>{"3", "1", "2", "h1"}));
  }
  EXPECT_EQ(readers(), shared);
}

TEST_F(RedisBackendTest, AMemberKeptAwayGetsExactlyWhatItMissedAsAnIncrement) {
  // Cut and kept out: its reconnection is refused until it is let in and nudged.
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "seen"));
  auto& [owner, guest, witness] = k;
  owner->sendAction("missed 1");
  owner->client.send(dorvak::EntryKind::status, R"({"cp":3})");
  owner->sendAction("missed 2");
  guest->sendAction("its own while away");
  // Sending is asynchronous: what was missed is in the stream once a witness has it.
  ASSERT_TRUE(witness->port.waitFor([](const auto& p) {
    auto got = RecordingPort::commands(p, "syncActionData");
    return std::find(got.begin(), got.end(), "missed 2") != got.end();
  }));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));

  ASSERT_TRUE(guest->port.waitForHistory(1));
  owner->sendAction("live again");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 2));
  // Its own action, stored while it was away, may split the increment where the log holds it.
  const auto increments = RecordingPort::histories(guest->port.posts(), 1);
  std::vector<std::string> missed;
  for (const auto& part : increments)
    missed.insert(missed.end(), part.actions.begin(), part.actions.end());
  EXPECT_EQ(missed, (std::vector<std::string>{"missed 1", "missed 2"}));
  EXPECT_EQ(increments.at(0).status, std::optional<std::string>(R"({"cp":3})"));
  EXPECT_EQ(guest->actions(), (std::vector<std::string>{"seen", "live again"}));
}

// A member's own actions come back to it once stored, among the others' in the log's order:
// inside the increment after it was kept away, and live.
TEST_F(RedisBackendTest, AMembersOwnActionsComeBackWhereTheLogHoldsThem) {
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "seen"));
  auto& [owner, guest, witness] = k;
  owner->sendAction("missed 1");
  guest->sendAction("own 1");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 2));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));
  owner->sendAction("missed 2");
  guest->sendAction("own 2");
  owner->sendAction("live");
  // What the guest was handed, in the order it was posted.
  const auto handed = [](const std::vector<Posted>& posts) {
    std::vector<std::string> out;
    for (const auto& p : posts) {
      if (p.isCommand("syncActionData") || p.isCommand("ownActionStored")) out.push_back(p.content);
      if (p.kind == Posted::bytes) out.insert(out.end(), p.actions.begin(), p.actions.end());
    }
    return out;
  };
  ASSERT_TRUE(guest->port.waitFor([&](const auto& p) { return handed(p).size() == 6; }));
  const auto posts = guest->port.posts();
  EXPECT_EQ(RecordingPort::commands(posts, "ownActionStored"),
            (std::vector<std::string>{"own 1", "own 2"}));
  RawLink admin(server_.port(), "", "");
  std::vector<std::string> logged = admin.dataOf("wb:{s1}:log");
  std::erase(logged, "");  // the joins
  EXPECT_EQ(handed(posts), logged);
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
  RedisMember lonely("redis://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "s1", "2002",
                     1);
  ASSERT_EQ(lonely.client.start(), 0);
  ASSERT_TRUE(lonely.port.waitForEvent(DORVAK_EVENT_FAILED));
  lonely.sendAction("into the void");
  lonely.client.end();
  ::close(fd);
  EXPECT_EQ(RecordingPort::countEvents(lonely.port.posts(), DORVAK_EVENT_CONNECTED), 0u);
  EXPECT_EQ(RecordingPort::countEvents(lonely.port.posts(), DORVAK_EVENT_CLOSED), 1u);
}

TEST_F(RedisBackendTest, AnAppendWhoseReplyIsLostIsSentAgainAndStoredOnce) {
  ReplyDroppingProxy proxy(server_.port());
  auto [owner, sender] = ownerAndSenderThrough(proxy);
  ASSERT_FALSE(HasFailure());

  proxy.arm("FCALL");
  sender->sendAction("once");
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", 1));
  sender->sendAction("after");
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", 2));
  EXPECT_EQ(proxy.dropped(), 1);
  EXPECT_EQ(owner->actions(), (std::vector<std::string>{"once", "after"}));
  RawLink admin(server_.port(), "", "");
  EXPECT_EQ(admin.dataOf("wb:{s1}:log"), (std::vector<std::string>{"", "", "once", "after"}));
  auto late = member("3003", 1);
  ASSERT_TRUE(late->join());
  EXPECT_EQ(RecordingPort::histories(late->port.posts(), 0).at(0).actions,
            (std::vector<std::string>{"once", "after"}));
}

// Sent faster than the link answers, entries go in batches of one append call each; a batch
// whose reply is lost is sent again from where Redis stopped, and every entry is stored once.
TEST_F(RedisBackendTest, ABurstWhoseReplyIsLostIsStoredOnceAndInOrder) {
  ReplyDroppingProxy proxy(server_.port());
  auto [owner, sender] = ownerAndSenderThrough(proxy);
  ASSERT_FALSE(HasFailure());

  std::vector<std::string> sent;
  for (int i = 0; i < 300; ++i) sent.push_back("burst " + std::to_string(i));
  proxy.arm("FCALL");
  for (const auto& text : sent) sender->sendAction(text);
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", sent.size()));
  EXPECT_EQ(proxy.dropped(), 1);
  EXPECT_EQ(owner->actions(), sent);
  expectStoredOnceAfterTheJoins(sent);
}

// Members of one process signed in alike share one writer link, whatever their session; a
// round of several members' appends whose reply is lost is sent again, and each member's entries
// are stored once and in their order.
TEST_F(RedisBackendTest, MembersShareOneWriterAndALostRoundIsStoredOnceAndInOrder) {
  ReplyDroppingProxy proxy(server_.port());
  const std::string through = "redis://127.0.0.1:" + std::to_string(proxy.port());
  std::vector<std::unique_ptr<RedisMember>> owners, senders;
  for (const char* session : {"s1", "s2"}) {
    owners.push_back(member(kOwnerNumber, 0, session));
    ASSERT_TRUE(owners.back()->join());
    senders.push_back(memberAt(through, "2002", 1, session));
    ASSERT_TRUE(senders.back()->join());
    ASSERT_TRUE(owners.back()->port.waitForEvent(DORVAK_EVENT_MEMBER_JOINED));
  }
  auto writers = [&] { return linksNamed("dorvak-writer"); };
  // One for the owners, one for the senders' other address.
  EXPECT_EQ(writers(), 2u);

  std::vector<std::string> sent[2];
  for (int i = 0; i < 200; ++i)
    for (int s = 0; s < 2; ++s)
      sent[s].push_back("s" + std::to_string(s + 1) + " " + std::to_string(i));
  proxy.arm("FCALL");
  for (int i = 0; i < 200; ++i)
    for (int s = 0; s < 2; ++s) senders[s]->sendAction(sent[s][i]);
  RawLink admin(server_.port(), "", "");
  for (int s = 0; s < 2; ++s) {
    ASSERT_TRUE(owners[s]->port.waitForCommands("syncActionData", sent[s].size()));
    EXPECT_EQ(owners[s]->actions(), sent[s]);
    const std::vector<std::string> stored = admin.dataOf("wb:{s" + std::to_string(s + 1) + "}:log");
    ASSERT_EQ(stored.size(), sent[s].size() + 2);  // after the two joins
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 2, stored.end()), sent[s]);
  }
  EXPECT_EQ(proxy.dropped(), 1);
  EXPECT_EQ(writers(), 2u);
}

// A Redis that answers late, with a sender far quicker than it: the sender's sends are held back
// while its backlog is over the bound, and every entry is stored once and in order.
TEST_F(RedisBackendTest, ASenderAheadOfALaggingRedisIsSlowedAndNothingIsLostOrDoubled) {
  ReplyDroppingProxy proxy(server_.port());
  auto [owner, sender] = ownerAndSenderThrough(proxy);
  ASSERT_FALSE(HasFailure());

  proxy.delayReplies(std::chrono::milliseconds(50));
  std::vector<std::string> sent;
  for (int i = 0; i < 1000; ++i)
    sent.push_back("stroke " + std::to_string(i) + " " + std::string(1000, 'x'));
  const dorvak::PacingCounts before = dorvak::pacingCounts();
  for (const auto& text : sent) sender->sendAction(text);
  EXPECT_GT(dorvak::pacingCounts().slowed, before.slowed);
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", sent.size()));
  EXPECT_EQ(owner->actions(), sent);
  expectStoredOnceAfterTheJoins(sent);
}

// Cut off, a sender's backlog grows past the bound without any send waiting; once the link is
// back, everything arrives once and in order.
TEST_F(RedisBackendTest, SendsWhileTheLinkIsCutNeverWaitAndArriveOnceWhenItIsBack) {
  ReplyDroppingProxy proxy(server_.port());
  auto [owner, sender] = ownerAndSenderThrough(proxy);
  ASSERT_FALSE(HasFailure());

  proxy.cut();
  ASSERT_TRUE(sender->port.waitForEvent(DORVAK_EVENT_DISCONNECTED));
  std::vector<std::string> sent;
  for (int i = 0; i < 500; ++i)
    sent.push_back("offline " + std::to_string(i) + " " + std::string(4000, 'x'));
  const dorvak::PacingCounts before = dorvak::pacingCounts();
  for (const auto& text : sent) sender->sendAction(text);
  EXPECT_EQ(dorvak::pacingCounts().slowed, before.slowed);

  proxy.restore();
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", sent.size()));
  EXPECT_EQ(owner->actions(), sent);
  expectStoredOnceAfterTheJoins(sent);
}

TEST_F(RedisBackendTest, AJoinerAfterAScreenChangeGetsOnlyWhatFollowsIt) {
  auto owner = member(kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto witness = member("3003", 1);
  ASSERT_TRUE(witness->join());
  // Whether a status follows the change decides what the joiner's history starts from.
  struct Case {
    std::vector<std::string> afterScreen;
    std::optional<std::string> status;
  } cases[] = {{{"new 1", "new 2"}, R"({"cp":2})"}, {{"newest"}, std::nullopt}};
  size_t seen = 0;
  for (const auto& c : cases) {
    owner->sendAction("old");
    owner->client.send(dorvak::EntryKind::status, R"({"cp":1})");
    owner->client.changeScreenSource();
    for (const auto& a : c.afterScreen) owner->sendAction(a);
    if (c.status) owner->client.send(dorvak::EntryKind::status, c.status->c_str());
    owner->sendAction("last");
    seen += c.afterScreen.size() + 2;
    ASSERT_TRUE(witness->port.waitForCommands("syncActionData", seen));

    auto late = member("2002", 1);
    ASSERT_TRUE(late->join());
    const auto history = RecordingPort::histories(late->port.posts(), 0).at(0);
    std::vector<std::string> expected = c.afterScreen;
    expected.push_back("last");
    EXPECT_EQ(history.actions, expected);
    EXPECT_EQ(history.status, c.status);
    late->client.end();
  }
}

TEST_F(RedisBackendTest, AMemberAwayOverAScreenChangeGetsAWholeHistoryFromThere) {
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "before"));
  auto& [owner, guest, witness] = k;
  owner->client.changeScreenSource();
  owner->sendAction("after");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 2));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));

  ASSERT_TRUE(guest->port.waitForHistory(0, 2));
  const auto history = RecordingPort::histories(guest->port.posts(), 0).at(1);
  EXPECT_EQ(history.actions, std::vector<std::string>{"after"});
  EXPECT_TRUE(RecordingPort::histories(guest->port.posts(), 1).empty());
}

// What the member sent while away after another's screen change is part of the page from there:
// the whole history holds it in its place, and the board hears first that it is stored.
TEST_F(RedisBackendTest, AMemberAwayOverAScreenChangeFindsItsOwnActionsInTheHistory) {
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "before"));
  auto& [owner, guest, witness] = k;
  owner->client.changeScreenSource();
  owner->sendAction("after");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 2));
  guest->sendAction("own while away");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 3));
  owner->sendAction("last");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 4));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));

  ASSERT_TRUE(guest->port.waitForHistory(0, 2));
  const auto posts = guest->port.posts();
  EXPECT_EQ(RecordingPort::histories(posts, 0).at(1).actions,
            (std::vector<std::string>{"after", "own while away", "last"}));
  EXPECT_EQ(RecordingPort::commands(posts, "ownActionStored"),
            std::vector<std::string>{"own while away"});
  EXPECT_TRUE(RecordingPort::histories(posts, 1).empty());
}

// What the member sent while away before another's screen change is stored but gone with the
// page: the board hears that it is stored before the whole history, which does not hold it.
TEST_F(RedisBackendTest, AMemberAwayHearsItsOwnActionsBeforeAnothersScreenChangeAreStored) {
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "before"));
  auto& [owner, guest, witness] = k;
  guest->sendAction("own, then gone");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 2));
  owner->client.changeScreenSource();
  owner->sendAction("after");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 3));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));

  ASSERT_TRUE(guest->port.waitForHistory(0, 2));
  const auto posts = guest->port.posts();
  EXPECT_EQ(RecordingPort::histories(posts, 0).at(1).actions, std::vector<std::string>{"after"});
  EXPECT_EQ(RecordingPort::commands(posts, "ownActionStored"),
            std::vector<std::string>{"own, then gone"});
  const auto stored = std::find_if(posts.begin(), posts.end(),
                                   [](const Posted& p) { return p.isCommand("ownActionStored"); });
  const auto history = std::find_if(posts.rbegin(), posts.rend(), [](const Posted& p) {
                         return p.kind == Posted::bytes && p.fetchType == 0;
                       }).base();
  EXPECT_LT(stored, history) << "told after the history that does not hold it";
}

// A member's own screen change comes back to it where the log holds it: the member started its
// page over when it sent it, so of what the others sent before it, which their boards drop at the
// change, it is handed nothing; what follows comes as usual. Away and live alike.
TEST_F(RedisBackendTest, AMembersOwnScreenChangeComesBackWhereTheLogHoldsIt) {
  KeptAway k;
  ASSERT_NO_FATAL_FAILURE(keepGuestAway(k, "seen"));
  auto& [owner, guest, witness] = k;
  owner->sendAction("missed, then gone");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 2));
  guest->client.changeScreenSource();
  guest->sendAction("own after it");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 3));
  ASSERT_EQ(RecordingPort::commands(witness->port.posts(), "changeScreenSource").size(), 1u);
  owner->sendAction("missed, kept");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 4));
  ASSERT_NO_FATAL_FAILURE(letBackIn(k));
  ASSERT_TRUE(guest->port.waitForHistory(1));

  owner->sendAction("live, then gone");
  ASSERT_TRUE(witness->port.waitForCommands("syncActionData", 5));
  guest->client.changeScreenSource();
  ASSERT_TRUE(witness->port.waitForCommands("changeScreenSource", 2));
  owner->sendAction("live, kept");
  // What the guest was handed since it was cut, in the order it was posted.
  const auto handed = [](const std::vector<Posted>& posts) {
    std::vector<std::string> out;
    bool away = false;
    for (const auto& p : posts) {
      if (p.kind == Posted::integer && p.value == DORVAK_EVENT_FAILED) away = true;
      if (!away) continue;
      if (p.isCommand("syncActionData") || p.isCommand("ownActionStored")) out.push_back(p.content);
      if (p.isCommand("ownScreenStored")) out.push_back("(own screen)");
      if (p.kind == Posted::bytes) out.insert(out.end(), p.actions.begin(), p.actions.end());
    }
    return out;
  };
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 3));
  EXPECT_EQ(handed(guest->port.posts()),
            (std::vector<std::string>{"(own screen)", "own after it", "missed, kept",
                                      "live, then gone", "(own screen)", "live, kept"}));
  EXPECT_TRUE(RecordingPort::histories(guest->port.posts(), 0).size() == 1u);
}

TEST_F(RedisBackendTest, AMembersCredentialsWriteNothingTakenAsAnotherMembers) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(
      provisionWithAttacker(session, {"1001", "2002", "3003", "4004"}, /*attackerJoins=*/true));
  auto& [urls, owner, guest, attacker, link, relay] = session;
  RawLink& raw = *link;

  const std::string log = "wb:{s1}:log";
  const std::string stroke = actionBy(kOwnerNumber, 0, "forged stroke");
  const std::string marker = actionBy("2002", 61, "forged undo");
  const std::string erasure = actionBy(kOwnerNumber, 1, "forged erasure");
  // Written straight into its own inbox, with another member's number: the relay moves them as
  // its writer's.
  for (const auto& [kind, data] :
       std::vector<std::pair<std::string, std::string>>{{"close", ""},
                                                        {"screen", ""},
                                                        {"action", stroke},
                                                        {"action", marker},
                                                        {"action", erasure},
                                                        {"join", ""}})
    EXPECT_NE(raw.run({"XADD", "wb:{s1}:m:3003:inbox", "*", "k", kind, "u", kOwnerNumber, "c", "x",
                       "d", data})
                  .find('-'),
              std::string::npos);
  // Another member's keys are out of reach, also to the append script.
  EXPECT_EQ(raw.run({"XADD", "wb:{s1}:m:1001", "*", "s", "1"}).rfind("NOPERM", 0), 0u);
  EXPECT_EQ(raw.run({"FCALL", "dorvak_append_1", "3", log, "wb:{s1}:m:1001", "wb:{s1}:m:1001:seq",
                     "x", "1", "0", "0"})
                .rfind("NOPERM", 0),
            0u);
  EXPECT_EQ(raw.run({"DEL", log}).rfind("NOPERM", 0), 0u);
  // Through its own link: the library vouches for it, so what names another author goes nowhere.
  attacker->sendAction(stroke);
  attacker->sendAction(marker);
  attacker->sendAction(erasure);
  const std::string own = actionBy("3003", 0, "its own stroke");
  attacker->sendAction(own);
  attacker->client.changeScreenSource();  // its own screen change: allowed
  attacker->client.close();               // not the owner: a participant closes nothing
  // Members' links are not ordered with each other: the owner's comes after the attacker's.
  ASSERT_TRUE(guest->port.waitForCommands("changeScreenSource", 1));
  owner->sendAction("fence");

  ASSERT_TRUE(guest->port.waitFor([](const auto& p) {
    const auto got = RecordingPort::commands(p, "syncActionData");
    return !got.empty() && got.back() == "fence";
  }));
  const auto seen = guest->port.posts();
  EXPECT_EQ(RecordingPort::commands(seen, "syncActionData"),
            (std::vector<std::string>{own, "fence"}));
  EXPECT_EQ(RecordingPort::commands(seen, "changeScreenSource").size(), 1u);
  EXPECT_EQ(RecordingPort::countEvents(seen, DORVAK_EVENT_CLOSED), 0u);

  // Loading the history applies the same entries in the same order.
  auto late = memberAt(urls.at("4004"), "4004", 1);
  ASSERT_TRUE(late->join());
  const auto history = RecordingPort::histories(late->port.posts(), 0).at(0);
  EXPECT_EQ(history.actions, std::vector<std::string>{"fence"});  // after the attacker's screen
  EXPECT_EQ(RecordingPort::countEvents(late->port.posts(), DORVAK_EVENT_CLOSED), 0u);
  owner->client.close();
  ASSERT_TRUE(guest->port.waitForEvent(DORVAK_EVENT_CLOSED));
}

TEST_F(RedisBackendTest, AProvisionedRedisLetsInNobodyButItsUsers) {
  // Without the administrator's password the script would leave the default user open.
  EXPECT_TRUE(provision(server_.port(), "s1", {"1001"}, "").empty());
  const auto urls = provision(server_.port(), "s1", {"1001", "2002"});
  ASSERT_EQ(urls.size(), 2u) << "scripts/provision-session failed";
  const auto relay = relayOf(server_.port());

  // Redis drops an unauthenticated link that sends more than ten arguments: these stay under.
  RawLink outsider(server_.port(), "", "");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"PING"},
           {"XADD", "wb:{s1}:m:1001", "*", "s", "1"},
           {"XADD", "wb:{s1}:log", "*", "k", "close", "u", "1001", "c", "x"},
           {"EVAL", "return 1", "0"},
           {"FUNCTION", "LOAD", "#!lua name=x\nredis.register_function('x', function() end)"}})
    EXPECT_EQ(outsider.run(args).rfind("NOAUTH", 0), 0u) << args[0];
  EXPECT_NE(outsider.run({"AUTH", "not-it"}), "OK");
  EXPECT_EQ(outsider.run({"AUTH", kAdminPassword}), "OK");
  EXPECT_EQ(outsider.run({"EXISTS", "wb:{s1}:m:1001", "wb:{s1}:log"}), "0");

  auto owner = memberAt(urls.at("1001"), kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto guest = memberAt(urls.at("2002"), "2002", 1);
  ASSERT_TRUE(guest->join());
  owner->sendAction(actionBy(kOwnerNumber, 0, "stroke"));
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));
}

TEST_F(RedisBackendTest, AMemberMayRunNoCodeButTheSessionsOwnFunctions) {
  // Code the administrator loaded for something else is no member's to run either.
  ASSERT_EQ(server_.command({"FUNCTION", "LOAD",
                             "#!lua name=other\nredis.register_function('spin', function() "
                             "local i = 0 while i < 10 do i = i + 1 end return i end)"}),
            "other");
  const auto urls = provision(server_.port(), "s1", {"1001", "3003"});
  ASSERT_EQ(urls.size(), 2u) << "scripts/provision-session failed";
  const auto [user, password] = credentialsOf(urls.at("3003"));
  RawLink raw(server_.port(), user, password);
  ASSERT_TRUE(raw.ok());
  const std::string busy = "local i = 0 while i < 1500000000 do i = i + 1 end return i";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"SCRIPT", "LOAD", busy},
           {"EVALSHA", "0123456789012345678901234567890123456789", "0"},
           {"EVALSHA_RO", "0123456789012345678901234567890123456789", "0"},
           {"EVAL", busy, "0"},
           {"EVAL_RO", busy, "0"},
           {"FUNCTION", "LOAD", "#!lua name=mine\nredis.register_function('mine', function() end)"},
           {"FUNCTION", "DELETE", "dorvak_wb_1"},
           {"FUNCTION", "FLUSH"},
           {"FUNCTION", "RESTORE", "x"},
           {"FUNCTION", "KILL"},
           {"SCRIPT", "KILL"},
           {"SCRIPT", "FLUSH"},
           {"FCALL", "spin", "0"},
           {"FCALL_RO", "spin", "0"},
           {"FCALL_RO", "dorvak_append_1", "0"},
           {"FCALL", "dorvak_append_1", "0"},
           {"FCALL", "dorvak_laser_1", "0"},
           {"FCALL", "dorvak_relay_1", "0"}})
    EXPECT_EQ(raw.run(args).rfind("NOPERM", 0), 0u) << args[0] << " " << args[1];
  // The session's own append ends at once on arguments no board sends.
  const std::vector<std::string> own{
      "FCALL", "dorvak_submit_1", "2", "wb:{s1}:m:3003:inbox", "wb:{s1}:m:3003:seq", "c"};
  for (const std::vector<std::string>& entry : std::vector<std::vector<std::string>>{
           {"1", "0", "-3", "k", "x"},
           {"1", "0", "1", "k"},
           {"1", "0", "2.5", "k", "x"},
           {"1", "0", "4", "k", "x"},
           {"1", "0", "nan", "k", "x"},
           {"x", "0", "2", "k", "x"},
           {"1", "0", "18", "a", "1", "b", "2", "c", "3", "d", "4",
            "e", "5", "f",  "6", "g", "7", "h", "8", "i", "9"}}) {
    std::vector<std::string> args = own;
    args.insert(args.end(), entry.begin(), entry.end());
    EXPECT_EQ(raw.run(args).rfind("ERR", 0), 0u) << entry[2];
  }
  // Nor does it write more entries in one call than a board sends: none of them is stored.
  std::vector<std::string> many = own;
  for (int seq = 1; seq <= 257; ++seq)
    many.insert(many.end(), {std::to_string(seq), std::to_string(seq - 1), "2", "k", "x"});
  EXPECT_EQ(raw.run(many).rfind("ERR", 0), 0u);
  EXPECT_EQ(server_.command({"EXISTS", "wb:{s1}:m:3003:inbox"}), "0");
}

TEST_F(RedisBackendTest, LaserMovesWrittenInAnotherMembersNameAreNotShown) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(
      provisionWithAttacker(session, {"1001", "2002", "3003"}, /*attackerJoins=*/true));
  auto& [urls, owner, guest, attacker, link, relay] = session;
  RawLink& raw = *link;

  // Into its own laser inbox: the relay moves them as its writer's.
  const std::string laser = "wb:{s1}:laser";
  for (int i = 0; i < 50; ++i)
    EXPECT_NE(raw.run({"XADD", "wb:{s1}:m:3003:inbox:laser", "*", "k", "laser", "u", kOwnerNumber,
                       "c", "x", "d", "forged " + std::to_string(i)})
                  .find('-'),
              std::string::npos);
  // Not past the relay, and through the functions only with its own proofs.
  EXPECT_EQ(raw.run({"XADD", laser, "*", "k", "laser", "u", "3003", "c", "x", "d", "unproven"})
                .rfind("NOPERM", 0),
            0u);
  EXPECT_EQ(raw.run({"FCALL", "dorvak_laser_1", "2", laser, "wb:{s1}:m:1001:laser", "k", "laser",
                     "u", kOwnerNumber, "c", "x", "d", "forged"})
                .rfind("NOPERM", 0),
            0u);
  attacker->client.send(dorvak::EntryKind::laser, "its own move");
  owner->client.send(dorvak::EntryKind::laser, "the owner's move");

  auto both = [](const std::vector<Posted>& p) {
    const auto got = RecordingPort::commands(p, "laserPen");
    return std::count(got.begin(), got.end(), "its own move") == 1 &&
           std::count(got.begin(), got.end(), "the owner's move") == 1;
  };
  ASSERT_TRUE(guest->port.waitFor(both));
  auto seen = RecordingPort::commands(guest->port.posts(), "laserPen");
  std::sort(seen.begin(), seen.end());  // the two links are not ordered with each other
  EXPECT_EQ(seen, (std::vector<std::string>{"its own move", "the owner's move"}));
}

TEST_F(RedisBackendTest, AnAppendRedisRefusesIsSaidAsALostLink) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(
      provisionWithAttacker(session, {"1001", "2002", "3003"}, /*attackerJoins=*/false));
  auto& owner = session.owner;
  // The last id there is, in the owner's inbox: Redis refuses every append of the owner after it.
  server_.command(
      {"XADD", "wb:{s1}:m:1001:inbox", "18446744073709551615-18446744073709551615", "k", "x"});
  const size_t before = RecordingPort::countEvents(owner->port.posts(), DORVAK_EVENT_FAILED);
  owner->sendAction(actionBy(kOwnerNumber, 0, "refused"));
  ASSERT_TRUE(owner->port.waitForEvent(DORVAK_EVENT_FAILED, before + 1));
}

// The last id there is: once the log holds it, Redis refuses every append after it.
constexpr const char* kLastId = "18446744073709551615-18446744073709551615";

// Refused for good, an append would be refused again: the member's link goes down once, saying
// why, and what it sends meanwhile waits untried.
TEST_F(RedisBackendTest, ARefusedAppendTakesTheLinkDownOnceAndWhatWaitsIsNotTriedAgain) {
  std::unique_ptr<RedisMember> owner, guest;
  ASSERT_NO_FATAL_FAILURE(ownerAndGuestPastOneAction(owner, guest));
  auto witness = member("3003", 1);
  ASSERT_TRUE(witness->join());
  ASSERT_TRUE(owner->port.waitForEvent(DORVAK_EVENT_MEMBER_JOINED, 2));
  const std::string log = "wb:{s1}:log";
  RawLink admin(server_.port(), "", "");
  ASSERT_EQ(admin.run({"XADD", log, kLastId, "k", "x"}), kLastId);
  const long fcallsBefore = admin.fcalls();

  testing::internal::CaptureStderr();
  owner->sendAction("sealed 1");
  const bool down = owner->port.waitForEvent(DORVAK_EVENT_FAILED);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(down);
  EXPECT_NE(said.find("append refused: ERR The stream has exhausted the last possible ID"),
            std::string::npos)
      << said;
  owner->sendAction("sealed 2");
  owner->client.send(dorvak::EntryKind::laser, "a move while down");
  // The guest's move goes out after the owner's sends, through the same writer: once it is in,
  // the owner's would have been tried.
  guest->client.send(dorvak::EntryKind::laser, "the guest's move");
  ASSERT_TRUE(witness->port.waitForCommands("laserPen", 1));
  EXPECT_EQ(admin.fcalls() - fcallsBefore, 2) << "the refused append and the guest's move";

  // Down it stays, and it is said once.
  EXPECT_EQ(RecordingPort::countEvents(owner->port.posts(), DORVAK_EVENT_FAILED), 1u);
  EXPECT_EQ(RecordingPort::trace(owner->port.posts()).back(), "4");
}

TEST_F(RedisBackendTest, AMemberMayNeitherSealNorTrimTheLogAndTheSessionGoesOn) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(
      provisionWithAttacker(session, {"1001", "2002", "3003"}, /*attackerJoins=*/true));
  auto& [urls, owner, guest, attacker, link, relay] = session;
  RawLink& raw = *link;
  owner->sendAction("before");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));
  // The attacker's join may still wait in its inbox for the relay: the log is counted once it
  // holds the three joins and "before".
  const auto logLength = [&] { return server_.command({"XLEN", "wb:{s1}:log"}); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (logLength() != "4" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(logLength(), "4");

  const std::string last = "18446744073709551615-18446744073709551615";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"XADD", "wb:{s1}:log", last, "k", "x"},
           {"XADD", "wb:{s1}:log", "MAXLEN", "0", "*", "k", "x"},
           {"XADD", "wb:{s1}:laser", last, "k", "x"},
           {"XADD", "wb:{s1}:laser", "MAXLEN", "0", "*", "k", "x"},
           {"XADD", "wb:{s1}:m:3003", last, "s", "1"},
           {"XADD", "wb:{s1}:m:3003:laser", "*", "s", "1"},
           {"FCALL", "dorvak_append_1", "3", "wb:{s1}:log", "wb:{s1}:m:3003", "wb:{s1}:m:3003:seq",
            "c", "1", "0", "2", "k", "x"},
           {"FCALL", "dorvak_relay_1", "3", "wb:{s1}:m:3003:inbox", "wb:{s1}:log", "wb:{s1}:m:3003",
            "256", "1048576", "log"},
           {"HSET", "wb:{s1}:relay", "x", "y"}})
    EXPECT_EQ(raw.run(args).rfind("NOPERM", 0), 0u) << args[0] << " " << args[1];
  EXPECT_EQ(logLength(), "4");  // still the three joins and "before"

  // Its own inbox is its own to spoil: the others go on.
  raw.run({"XADD", "wb:{s1}:m:3003:inbox", last, "k", "x"});
  owner->sendAction("after");
  guest->sendAction("reply");
  owner->client.send(dorvak::EntryKind::laser, "a move");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 2));
  ASSERT_TRUE(guest->port.waitForCommands("laserPen", 1));
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", 1));
  EXPECT_EQ(guest->actions(), (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(owner->actions(), std::vector<std::string>{"reply"});
}

TEST_F(RedisBackendTest, TheRelayStoresTwoMembersActionsOnceEachAndInOrder) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(
      provisionWithAttacker(session, {"1001", "2002", "3003"}, /*attackerJoins=*/false));
  auto& [urls, owner, guest, attacker, link, relay] = session;
  std::vector<std::string> byOwner, byGuest;
  for (int i = 0; i < 300; ++i) {
    byOwner.push_back("owner " + std::to_string(i));
    owner->sendAction(byOwner.back());
    byGuest.push_back("guest " + std::to_string(i));
    guest->sendAction(byGuest.back());
  }
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", byOwner.size()));
  ASSERT_TRUE(owner->port.waitForCommands("syncActionData", byGuest.size()));
  EXPECT_EQ(guest->actions(), byOwner);
  EXPECT_EQ(owner->actions(), byGuest);

  // Each once in the log, each member's in its order; a joiner's history is the log's.
  RawLink admin(server_.port(), "default", kAdminPassword);
  std::vector<std::string> stored = admin.dataOf("wb:{s1}:log");
  std::erase(stored, "");  // the joins
  ASSERT_EQ(stored.size(), byOwner.size() + byGuest.size());
  std::vector<std::string> ownerStored, guestStored;
  for (const auto& d : stored) (d.starts_with("owner") ? ownerStored : guestStored).push_back(d);
  EXPECT_EQ(ownerStored, byOwner);
  EXPECT_EQ(guestStored, byGuest);
  auto late = memberAt(urls.at("3003"), "3003", 1);
  ASSERT_TRUE(late->join());
  EXPECT_EQ(RecordingPort::histories(late->port.posts(), 0).at(0).actions, stored);
}

TEST_F(RedisBackendTest, ARelayStoppedAndStartedAgainLosesAndDoublesNothing) {
  Provisioned session;
  ASSERT_NO_FATAL_FAILURE(provisionWithAttacker(session, {"1001", "2002", "3003"},
                                                /*attackerJoins=*/false, /*relayed=*/false));
  auto& [urls, owner, guest, attacker, link, relay] = session;
  // The administrator's relay program, killed mid-stream without warning, then started again.
  auto startRelay = [&] {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REDISCLI_AUTH", kAdminPassword);
    env.remove("REDISCLI_USER");
    process->setProcessEnvironment(env);
    process->start(WB_RELAY_EXE, {"-n", "127.0.0.1:" + QString::number(server_.port()), "s1"});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  };
  auto process = startRelay();
  std::vector<std::string> sent;
  for (int i = 0; i < 2000; ++i) {
    sent.push_back(std::to_string(i));
    owner->sendAction(sent.back());
    if (i == 100) {
      ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));
      process->kill();
      process->waitForFinished(10000);
    }
  }
  // What the relay did not move waits in the members' inboxes meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto waiting = [&] {
    return std::stoul(server_.command({"XLEN", "wb:{s1}:m:1001:inbox"})) +
           std::stoul(server_.command({"XLEN", "wb:{s1}:m:2002:inbox"}));
  };
  auto stored = [&] { return std::stoul(server_.command({"XLEN", "wb:{s1}:log"})); };
  while (stored() + waiting() < sent.size() + 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(stored() + waiting(), sent.size() + 2);  // with the two joins
  EXPECT_GT(waiting(), 0u);
  EXPECT_LT(guest->actions().size(), sent.size());
  process = startRelay();
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", sent.size()));
  EXPECT_EQ(guest->actions(), sent);
  RawLink admin(server_.port(), "default", kAdminPassword);
  std::vector<std::string> log = admin.dataOf("wb:{s1}:log");
  std::erase(log, "");  // the joins
  EXPECT_EQ(log, sent);
  process->kill();
  process->waitForFinished(10000);
}

TEST_F(RedisBackendTest, AMemberFloodingItsInboxHoldsAnothersBackByOneMoveAtMost) {
  // The flooder's inbox comes first in the relay's turn.
  const auto urls = provision(server_.port(), "s1", {"0001", kOwnerNumber, "2002"});
  ASSERT_EQ(urls.size(), 3u) << "scripts/provision-session failed";
  auto owner = memberAt(urls.at(kOwnerNumber), kOwnerNumber, 0);
  ASSERT_TRUE(owner->join());
  auto guest = memberAt(urls.at("2002"), "2002", 1);
  ASSERT_TRUE(guest->join());
  const auto [user, password] = credentialsOf(urls.at("0001"));
  RawLink flooder(server_.port(), user, password);
  ASSERT_TRUE(flooder.ok());
  std::vector<std::vector<std::string>> flood;
  for (int i = 0; i < 20000; ++i)
    flood.push_back({"XADD", "wb:{s1}:m:0001:inbox", "*", "k", "flood", "u", "0001", "c", "x", "d",
                     std::to_string(i)});
  ASSERT_EQ(flooder.pipeline(flood), flood.size());
  owner->sendAction("through");
  // The owner's join and its action wait in its inbox behind the flood until the relay starts.
  ASSERT_TRUE(server_.waitForLength("wb:{s1}:m:1001:inbox", "2"));
  const auto relay = relayOf(server_.port());
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 1));
  EXPECT_EQ(guest->actions(), std::vector<std::string>{"through"});
  RawLink admin(server_.port(), "default", kAdminPassword);
  const std::vector<std::string> stored = admin.dataOf("wb:{s1}:log");
  const auto at = std::find(stored.begin(), stored.end(), "through");
  ASSERT_NE(at, stored.end());
  // Before it: one move of the flood (256 entries) and the owner's join, the guest's maybe.
  EXPECT_LE(at - stored.begin(), 256 + 2);
}

TEST_F(RedisBackendTest, AppendsGoOnOnARedisThatLostTheSessionsFunctions) {
  std::unique_ptr<RedisMember> owner, guest;
  ASSERT_NO_FATAL_FAILURE(ownerAndGuestPastOneAction(owner, guest));
  ASSERT_EQ(server_.command({"FUNCTION", "FLUSH"}), "OK");
  owner->sendAction("after");
  owner->client.send(dorvak::EntryKind::laser, "a move");
  ASSERT_TRUE(guest->port.waitForCommands("syncActionData", 2));
  ASSERT_TRUE(guest->port.waitForCommands("laserPen", 1));
  EXPECT_EQ(guest->actions(), (std::vector<std::string>{"before", "after"}));
}

TEST(RedisBackendDurabilityTest, AnAppendOnlyRedisKeepsTheSessionAcrossARestart) {
  RedisServer server({"--appendonly", "yes", "--appendfsync", "always"});
  ASSERT_TRUE(server.ready());
  RedisMember owner(server.url(), "s1", kOwnerNumber, 0);
  ASSERT_TRUE(owner.join());
  RedisMember guest(server.url(), "s1", "2002", 1);
  ASSERT_TRUE(guest.join());
  owner.sendAction("before");
  ASSERT_TRUE(guest.port.waitForCommands("syncActionData", 1));

  ASSERT_TRUE(server.restart());
  // Sent while the server is down or coming back: stored once it is there, and only once.
  owner.sendAction("across");
  guest.sendAction("reply");
  auto has = [](const std::string& action) {
    return [action](const std::vector<Posted>& p) {
      auto all = RecordingPort::commands(p, "syncActionData");
      for (const auto& h : RecordingPort::histories(p, 1))
        all.insert(all.end(), h.actions.begin(), h.actions.end());
      return std::count(all.begin(), all.end(), action) > 0;
    };
  };
  ASSERT_TRUE(owner.port.waitFor(has("reply"), std::chrono::seconds(60)));
  ASSERT_TRUE(guest.port.waitFor(has("across"), std::chrono::seconds(60)));
  RedisMember late(server.url(), "s1", "3003", 1);
  ASSERT_TRUE(late.join());
  auto history = RecordingPort::histories(late.port.posts(), 0).at(0).actions;
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0], "before");
  std::sort(history.begin() + 1, history.end());  // the two links raced each other back
  EXPECT_EQ(history, (std::vector<std::string>{"before", "across", "reply"}));
}

}  // namespace
