#pragma once

#include <hiredis/hiredis.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "redis_cluster.h"
#include "redis_url.h"

namespace dorvak {

// What the links to Redis share: replies, signed-in links, stream entries and their proofs.

struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

struct ContextDeleter {
  void operator()(redisContext* c) const { redisFree(c); }
};
using Link = std::unique_ptr<redisContext, ContextDeleter>;

// moved: the session's slot is served elsewhere or moving; its member reads on its own link,
// which follows the cluster's redirections.
enum class Outcome { ok, lost, refused, closed, stopped, moved };

// Argument vectors only: no command text is ever built from what members or the board send.
void appendArgv(redisContext* c, const std::vector<std::string>& args);
// The next reply on the link; nothing when the link is lost.
Reply nextReply(redisContext* c);
Reply command(redisContext* c, const std::vector<std::string>& args);
std::string str(const redisReply* r);
bool isError(const Reply& r);
// Errors of a server that is busy, full, starting or moving slots: the same call succeeds later.
bool isTransient(const redisReply* r);
// The session's functions are not loaded there (a fresh Redis, or one restarted without its data).
bool isFunctionMissing(const redisReply* r);

// A link the server dropped must answer EPIPE on this thread, not end the board's process.
void ignoreBrokenPipes();

// A link to one node, signed in as the URL says and named `name`; nothing when it cannot be
// had (outcome: lost, or refused when asking again would be refused again).
Link openRedisNode(const RedisNode& node, const RedisUrl& url, const std::string& name,
                   int ioSeconds, Outcome* outcome, std::string* why);

// A link to the node that serves `slot`: the one Redis, or the cluster's master for the slot as
// the node asked says (at most a few hops). `node` goes in as the node to ask and comes out as the
// one linked to; `single` tells a server that runs without cluster support.
Link openSlotOwner(RedisNode* node, uint16_t slot, const RedisUrl& url, const std::string& name,
                   int ioSeconds, Outcome* outcome, std::string* why, bool* single = nullptr);

// A stream entry id, "ms-seq", in the order Redis keeps them.
struct StreamId {
  uint64_t ms = 0, seq = 0;
  static StreamId of(const std::string& text);
  auto operator<=>(const StreamId&) const = default;
};

// Whose entries a reader drops unread: its own link's (the user and the connection).
struct OwnLink {
  const std::string& user;
  const std::string& conn;
};

struct Entry {
  std::string id;
  std::string kind, user, conn, data, version;

  // The payload of the reader's own entries is not copied (they are dropped unread), but for its
  // actions: the board learns from them where they stand in the log.
  static Entry from(const redisReply* item, const OwnLink* own = nullptr);
  bool isOf(const OwnLink& own) const { return user == own.user && conn == own.conn; }
};

std::vector<Entry> entriesOf(const redisReply* list, const OwnLink* own = nullptr);

// Proofs: an entry counts only when its writer's own proof stream holds its id (see
// session_functions.lua); a laser move's proofs are a stream of their own. One read per writer of
// a stretch of entries, from the newest end: a proof stream packs many small entries per node,
// which a forward read walks from the node's start.
using ProofRead = std::pair<std::string, std::vector<std::string>>;  // user, command
using Proven = std::set<std::pair<std::string, std::string>>;        // user, id

// `prefix` is the session's key prefix ("wb:{id}:"); `laser`: the entries are laser moves.
std::vector<ProofRead> proofReadsOf(const std::vector<Entry>& entries, const std::string& prefix,
                                    bool laser = false);
// Where a member's proofs of its log entries, or of its laser moves, are kept.
std::string proofKeyOf(const std::string& prefix, const std::string& user, bool laser = false);
// A member's inbox in a relayed session: what it sends, until the relay moves it into the log
// (or, `laser`, into the laser stream).
std::string inboxKeyOf(const std::string& prefix, const std::string& user, bool laser = false);
// The set of a relayed session's members, which scripts/provision-session keeps: its presence
// tells members to send to their inboxes, and the relay whose inboxes to empty.
std::string relayKeyOf(const std::string& prefix);
// Takes a proof read's answer; false when it is not one (lost, redirected or refused). A key of
// another type holds no proofs.
bool addProofs(const std::string& user, const redisReply* r, Proven& proven);
// Drops what Redis does not vouch for.
void keepVouched(std::vector<Entry>& entries, const Proven& proven);
// False (and said) for an action that names another author than its writer.
bool namesItsWriter(const Entry& e);
// Both: what a board may apply.
void keepProven(std::vector<Entry>& entries, const Proven& proven);

}  // namespace dorvak
