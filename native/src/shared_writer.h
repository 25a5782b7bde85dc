#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port_poster.h"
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
    std::string log, laser, proofs, seq, conn;
  };

  WriterMember(Keys keys, const RedisNode& node, std::shared_ptr<PortPoster> poster,
               std::function<void(const RedisNode&)> moved)
      : keys(std::move(keys)), poster(std::move(poster)), moved(std::move(moved)), node(node) {}

  const Keys keys;
  // Told "failed" when an append is refused for good.
  const std::shared_ptr<PortPoster> poster;
  // A MOVED redirection: the session's slot is served elsewhere from now on.
  const std::function<void(const RedisNode&)> moved;

  // Under `mutex`.
  std::mutex mutex;
  std::deque<Outgoing> outbox;
  uint64_t nextSeq = 0;
  size_t backlogReported = 0;
  bool closed = false;

  // The writer thread's own.
  RedisNode node;                  // the node that serves the session's slot, as last heard
  std::optional<RedisNode> asked;  // an ASK: the next call goes there once
  uint64_t lastStored = 0;         // the last number Redis answered for the connection
  // Under the writer's mutex.
  bool listed = false;    // waits in the writer's list of members, or is in its round
  bool removing = false;  // sends what it holds once more, then leaves
};

// One thread that sends the entries of every member of the process that signs in with the same
// credentials, in pipelined rounds: each member's pending entries go in one append call (see
// the script in shared_writer.cpp), and the calls of all members go out together on one link per
// node, so Redis reads and answers many at once. Members with different credentials cannot
// share a link (Redis vouches for the writer by the link's user), so each such member has a
// writer of its own. Writers are shared through forUrl() and end with their last member.
class SharedWriter {
 public:
  static std::shared_ptr<SharedWriter> forUrl(const RedisUrl& url);

  explicit SharedWriter(const RedisUrl& url);
  ~SharedWriter();
  SharedWriter(const SharedWriter&) = delete;
  SharedWriter& operator=(const SharedWriter&) = delete;

  // Queues an entry of the member (a laser move when `laser`); false once the member was removed.
  bool send(const std::shared_ptr<WriterMember>& member, std::vector<std::string> fields,
            bool laser);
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

  const RedisUrl url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable served_;
  bool stop_ = false;
  std::deque<std::shared_ptr<WriterMember>> ready_;
  std::map<std::string, Link> links_;  // per node, "host:port"; writer thread only
  std::string scriptSha_;              // writer thread only
  int failures_ = 0;                   // writer thread only
  bool unreached_ = false;             // writer thread only: a node could not be had this round
  bool slowDown_ = false;              // writer thread only: Redis said to try again later
  std::thread thread_;
};

}  // namespace dorvak
