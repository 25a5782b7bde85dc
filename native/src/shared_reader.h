#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "redis_link.h"

namespace dorvak {

// A stretch of one session's stream as the shared reader read it.
struct ReadBatch {
  bool laser = false;
  // Vouched for by their writers' proofs (each member checks the authors the log's name, on its
  // own thread).
  std::shared_ptr<const std::vector<Entry>> entries;
  std::string lastRead;  // the stream's place after it, past entries dropped unproven too
};

// One member's place in the shared reader. The member waits on its own mutex and condition;
// the reader hands it batches there, and ends it when either link is lost.
struct ReaderSubscription {
  ReaderSubscription(std::string prefix, int memberFd, std::mutex& mutex,
                     std::condition_variable& wake, const std::string& lastId,
                     const std::string& laserId)
      : prefix(std::move(prefix)),
        memberFd(memberFd),
        mutex(mutex),
        wake(wake),
        logAt(StreamId::of(lastId)),
        laserAt(StreamId::of(laserId)) {}

  const std::string prefix;  // the session's keys: prefix + "log", prefix + "laser"
  // The member's own link, idle while it reads here: when it is cut, the member starts over.
  const int memberFd;
  std::mutex& mutex;
  std::condition_variable& wake;
  // Under `mutex`.
  std::deque<ReadBatch> inbox;
  Outcome ended = Outcome::ok;

  // The reader's own, under its mutex: how far the member was handed entries.
  StreamId logAt, laserAt;
  bool dropped = false;
};

// One link that reads the sessions of every member of the process on one node under the same
// credentials. On one Redis it blocks on one XREAD over all their streams. A cluster refuses a
// call over keys of different slots, so there it pipelines one XREAD per session each round,
// without blocking, and waits a little between rounds (see run()). Either way it reads each
// session once however many of its members are here, checks the writers' proofs once, and
// hands each member what lies past its own place; a session the node no longer serves goes back
// to its members (Outcome::moved). A process holds a few per node, each for a share of the
// sessions, so that one thread's share of a busy machine does not bound the whole process.
// Readers are shared through forSession() and end with their last user.
class SharedReader {
 public:
  // `cluster`: the node may hold only some of the sessions' slots.
  static std::shared_ptr<SharedReader> forSession(const RedisNode& node, const RedisUrl& url,
                                                  const std::string& sessionId, bool cluster);

  SharedReader(const RedisNode& node, const RedisUrl& url, bool cluster);
  ~SharedReader();
  SharedReader(const SharedReader&) = delete;
  SharedReader& operator=(const SharedReader&) = delete;

  void subscribe(std::shared_ptr<ReaderSubscription> subscription);
  // Once it returns, nothing more is handed to the subscription.
  void unsubscribe(const ReaderSubscription* subscription);

 private:
  struct Session;
  using Subscriptions = std::vector<std::shared_ptr<ReaderSubscription>>;

  void run();
  Subscriptions waitForSubscriptions();
  using Clock = std::chrono::steady_clock;
  using Sessions = std::map<std::string, Session>;

  // What a round answered: anything, and log entries among it.
  struct RoundRead {
    bool any = false;
    bool log = false;
    size_t sessions = 0;  // read in the round
  };

  Outcome readRound(redisContext* c, Subscriptions& subs, RoundRead& read);
  Outcome readAllAtOnce(redisContext* c, Subscriptions& subs, Sessions& sessions, RoundRead& read);
  Outcome readEach(redisContext* c, Subscriptions& subs, Sessions& sessions, RoundRead& read);
  // `lastLook`: when the members' links were last looked at, shared by a round's replies.
  Outcome awaitReply(redisContext* c, Subscriptions& subs, Reply& reply,
                     Clock::time_point& lastLook);
  // Parses an XREAD answer into its sessions.
  static void takeStreams(const redisReply* r, Sessions& sessions, RoundRead& read);
  Outcome vouchAll(redisContext* c, Sessions& sessions);
  void handOut(Sessions& sessions);
  void endOne(ReaderSubscription& sub, Outcome outcome);
  void endAll(Subscriptions& subs, Outcome outcome);

  const RedisNode node_;
  const RedisUrl url_;
  const bool cluster_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  redisContext* link_ = nullptr;  // set while the reader holds a link
  Subscriptions subscriptions_;
  std::thread thread_;
};

}  // namespace dorvak
