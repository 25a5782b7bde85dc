#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "redis_cluster.h"
#include "redis_link.h"

namespace dorvak {

// An entry waiting to be sent, with its stream fields.
struct Outgoing {
  std::vector<std::string> fields;
  uint64_t seq = 0;  // 0: a laser move, outside the log's numbering
  std::chrono::steady_clock::time_point queued;
  size_t size() const;
};

// One member's outbox and its place in the session's log. The member fills it from any thread;
// the shared writer it belongs to empties it.
struct WriterMember {
  struct Keys {
    std::string log, laser, proofs, seq, conn, laserProofs;
    // Where a relayed session's member sends instead of the log and laser stream.
    std::string inbox, laserInbox;
  };

  WriterMember(Keys keys, const RedisNode& node, std::function<void()> refused,
               std::function<void(const RedisNode&)> moved)
      : keys(std::move(keys)), refused(std::move(refused)), moved(std::move(moved)), node(node) {}

  const Keys keys;
  // An append refused for good (the reason is logged): asking again would be refused again, so
  // the member takes its link down. Told once; its entries wait until the link is up again.
  const std::function<void()> refused;
  // A MOVED redirection: the session's slot is served elsewhere from now on.
  const std::function<void(const RedisNode&)> moved;

  // Under `mutex`.
  std::mutex mutex;
  std::deque<Outgoing> outbox;
  uint64_t nextSeq = 0;
  size_t backlogReported = 0;
  bool closed = false;
  // Not yet stored: queued, or in a round whose answer is not in.
  size_t unsent = 0;
  size_t unsentBytes = 0;
  size_t counted = 0;   // of unsentBytes, what the writer's flowing total holds
  bool linked = false;  // the member's link is up and it reads live (told by the member)
  bool flowing = true;  // its last round stored something: the writer is making progress
  // Whether its session is relayed (told by the member once its link is up); nothing sends
  // before it is known, but what a leaving member holds, which goes to the log.
  std::optional<bool> relayed;

  // The writer thread's own.
  RedisNode node;                  // the node that serves the session's slot, as last heard
  std::optional<RedisNode> asked;  // an ASK: the next call goes there once
  uint64_t lastStored = 0;         // the last number Redis answered for the connection
  // Under the writer's mutex.
  bool listed = false;    // waits in the writer's list of members, or is in its round
  bool removing = false;  // sends what it holds once more, then leaves
  // Refused: sends nothing until its link is up again. Read without the lock by send().
  std::atomic<bool> held{false};
};

// One thread that sends the entries of every member of the process that signs in with the same
// credentials, in pipelined rounds: each member's pending entries go in one append call (see
// session_functions.lua), and the calls of all members go out together on one link per
// node, so Redis reads and answers many at once. Members with different credentials cannot
// share a link (Redis vouches for the writer by the link's user), so each such member has a
// writer of its own. Writers are shared through forUrl() and end with their last member.
// How often sends of this process were held back because Redis did not keep up: all that waited,
// and those that waited the longest allowed and were queued over the bound.
struct PacingCounts {
  uint64_t slowed = 0;
  uint64_t waitedOut = 0;
};
PacingCounts pacingCounts();

class SharedWriter {
 public:
  static std::shared_ptr<SharedWriter> forUrl(const RedisUrl& url);

  explicit SharedWriter(const RedisUrl& url);
  ~SharedWriter();
  SharedWriter(const SharedWriter&) = delete;
  SharedWriter& operator=(const SharedWriter&) = delete;

  // Queues an entry of the member (a laser move when `laser`); false once the member was removed.
  // A `paced` entry may first wait, for at most kSendWait, while Redis takes the member's
  // entries slower than they come (see overBound()); a laser move never waits.
  bool send(const std::shared_ptr<WriterMember>& member, std::vector<std::string> fields,
            bool laser, bool paced);
  // The member's link is up and live (or not): only then may its sends wait. Up again, a member
  // whose append was refused sends what waits once more.
  void setLinked(const std::shared_ptr<WriterMember>& member, bool linked);
  // Whether the member's session is relayed: its entries go to its inboxes, or to the log.
  void setRelayed(const std::shared_ptr<WriterMember>& member, bool relayed);
  // Sends what the member still holds, once, and forgets it.
  void remove(const std::shared_ptr<WriterMember>& member);

 private:
  struct Call;
  struct Batch;

  void run();
  void list(const std::shared_ptr<WriterMember>& member);
  std::vector<Batch> takeRound();
  void sendRound(std::vector<Batch>& round);
  redisContext* linkTo(const RedisNode& node, std::vector<Batch*>& batches);
  void readReplies(redisContext* c, std::vector<Batch*>& batches);
  void settle(Batch& batch);
  void refuse(Batch& batch, const std::string& why);
  void queue(WriterMember& m, std::vector<std::string> fields, bool laser);
  bool overBound(const WriterMember& m) const;
  void recount(WriterMember& m);
  void roomChanged();
  void noteSlowed(bool waitedOut, size_t unsentBytes);

  const RedisUrl url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable served_;
  bool stop_ = false;
  std::deque<std::shared_ptr<WriterMember>> ready_;
  std::map<std::string, Link> links_;  // per node, "host:port"; writer thread only
  std::set<std::string> unloaded_;     // nodes a call found without the functions; writer only
  int failures_ = 0;                   // writer thread only
  bool unreached_ = false;             // writer thread only: a node could not be had this round
  bool slowDown_ = false;              // writer thread only: Redis said to try again later
  // What the members that are flowing have not had stored yet: over a bound, their sends wait.
  std::atomic<size_t> flowingBytes_{0};
  // Bumped whenever a waiting send may go on: a round settled, a link came or went.
  std::mutex roomMutex_;
  std::condition_variable room_;
  uint64_t roomGen_ = 0;
  // Slowed sends since the last log line about them, said at most once a second.
  std::mutex slowMutex_;
  std::chrono::steady_clock::time_point slowSaid_;
  uint64_t slowed_ = 0, waitedOut_ = 0;
  std::thread thread_;
};

}  // namespace dorvak
