/*
 * Opens signed-in links to the Redis node that serves a session, and turns stream replies into
 * entries that a board may apply. openSlotOwner goes from node to node through openRedisNode until
 * the one it asked names itself. For entries the order is entriesOf, then proofReadsOf for the
 * reads to send, addProofs for each answer, and keepProven last, since an entry whose proof has
 * not been added by then is dropped. The functions share no state beyond the link, the entries and
 * the proven set passed to them.
 */
#include "redis_link.h"

#include <pthread.h>

#include <charconv>
#include <csignal>
#include <map>

#include "author_check.h"
#include "log.h"

namespace dorvak {

// The pointers borrow from args, which need only outlive this call, as hiredis formats the command
// into the link's output buffer. The explicit lengths let an argument hold blanks and zero bytes.
void appendArgv(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
}

Reply nextReply(redisContext* c) {
  void* raw = nullptr;
  if (redisGetReply(c, &raw) != REDIS_OK) return nullptr;
  return Reply(static_cast<redisReply*>(raw));
}

// Takes the oldest unread reply, so the replies to commands appended earlier must be read first,
// or one of theirs comes back as the answer to this one.
Reply command(redisContext* c, const std::vector<std::string>& args) {
  appendArgv(c, args);
  return nextReply(c);
}

// Empty for null and for types such as integers and arrays, so callers can test a prefix without
// looking at the type first.
std::string str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS ||
               r->type == REDIS_REPLY_ERROR)
             ? std::string(r->str, r->len)
             : std::string();
}

bool isError(const Reply& r) { return r && r->type == REDIS_REPLY_ERROR; }

bool isTransient(const redisReply* r) {
  const std::string text = str(r);
  for (const char* prefix :
       {"OOM", "BUSY", "LOADING", "TRYAGAIN", "CLUSTERDOWN", "MASTERDOWN", "NOSCRIPT"})
    if (text.rfind(prefix, 0) == 0) return true;
  return false;
}

bool isFunctionMissing(const redisReply* r) { return str(r).starts_with("ERR Function not found"); }

// The mask belongs to the calling thread: a thread that writes to links calls this itself, or
// inherits the mask from the thread that created it.
void ignoreBrokenPipes() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Link openRedisNode(const RedisNode& node, const RedisUrl& url, const std::string& name,
                   int ioSeconds, Outcome* outcome, std::string* why) {
  const timeval connectTimeout{2, 0};
  Link c(redisConnectWithTimeout(node.host.c_str(), node.port, connectTimeout));
  *outcome = Outcome::lost;
  if (!c || c->err) {
    *why = c ? c->errstr : "out of memory";
    return nullptr;
  }
  const timeval io{ioSeconds, 0};
  // This limit holds for blocking commands too, so their BLOCK time must stay below it: the relay
  // waits 1000 ms on a link with 10 s.
  redisSetTimeout(c.get(), io);
  // Called with an error reply or with none: an error means refused, while no reply means the link
  // broke and errstr tells how.
  auto refuse = [&](const std::string& step, const Reply& r) -> Link {
    *outcome = r ? Outcome::refused : Outcome::lost;
    *why = step + (r ? " refused: " + str(r.get()) : std::string(" failed: ") + c->errstr);
    return nullptr;
  };
  if (url.hasPassword) {
    std::vector<std::string> auth{"AUTH"};
    if (!url.user.empty()) auth.push_back(url.user);
    auth.push_back(url.password);
    Reply r = command(c.get(), auth);
    if (!r || isError(r)) return refuse("AUTH", r);
  }
  // A new link starts in database 0, so only another one needs SELECT. It follows AUTH, because a
  // server that wants a password refuses it before.
  if (url.db != 0) {
    Reply r = command(c.get(), {"SELECT", std::to_string(url.db)});
    if (!r || isError(r)) return refuse("SELECT", r);
  }
  // Naming is a courtesy: an ACL user may well not be allowed to.
  Reply named = command(c.get(), {"CLIENT", "SETNAME", name});
  if (!named) return refuse("CLIENT SETNAME", named);
  *outcome = Outcome::ok;
  return c;
}

Link openSlotOwner(RedisNode* node, uint16_t slot, const RedisUrl& url, const std::string& name,
                   int ioSeconds, Outcome* outcome, std::string* why, bool* single) {
  constexpr int kHops = 5;
  for (int hop = 0; hop < kHops; ++hop) {
    Link c = openRedisNode(*node, url, name, ioSeconds, outcome, why);
    if (!c) return nullptr;
    Reply slots = command(c.get(), {"CLUSTER", "SLOTS"});
    if (!slots) {
      *outcome = Outcome::lost;
      *why = std::string("CLUSTER SLOTS failed: ") + c->errstr;
      return nullptr;
    }
    // One Redis (or a user not allowed to ask): this node, and redirections if any.
    const auto owner = nodeForSlot(slots.get(), slot, *node);
    if (isError(slots) || !owner || *owner == *node) {
      if (single) *single = str(slots.get()).find("cluster support disabled") != std::string::npos;
      return c;
    }
    *node = *owner;
  }
  *outcome = Outcome::lost;
  *why = "the cluster did not settle on a node for the session";
  return nullptr;
}

// Ids are compared as numbers because text would misplace them: "9-0" comes before "10-0".
// "1700-3" gives 1700 and 3, "1700" gives seq 0, and text without a leading number gives 0-0.
StreamId StreamId::of(const std::string& text) {
  StreamId id;
  const char* end = text.data() + text.size();
  auto [dash, ec] = std::from_chars(text.data(), end, id.ms);
  if (ec == std::errc() && dash < end && *dash == '-') std::from_chars(dash + 1, end, id.seq);
  return id;
}

Entry Entry::from(const redisReply* item, const OwnLink* own) {
  Entry e;
  if (!item || item->type != REDIS_REPLY_ARRAY || item->elements != 2) return e;
  e.id = str(item->element[0]);
  const redisReply* fields = item->element[1];
  if (!fields || fields->type != REDIS_REPLY_ARRAY) return e;
  // The payload is only pointed at until the loop ends: whether to copy it depends on the kind,
  // user and connection, which may come after it.
  const redisReply* data = nullptr;
  for (size_t i = 0; i + 1 < fields->elements; i += 2) {
    const std::string name = str(fields->element[i]);
    if (name == "d") {
      data = fields->element[i + 1];
      continue;
    }
    std::string value = str(fields->element[i + 1]);
    if (name == "k")
      e.kind = std::move(value);
    else if (name == "u")
      e.user = std::move(value);
    else if (name == "c")
      e.conn = std::move(value);
    else if (name == "v")
      e.version = std::move(value);
  }
  if (!own || !e.isOf(*own) || e.kind == "action") e.data = str(data);
  return e;
}

std::vector<Entry> entriesOf(const redisReply* list, const OwnLink* own) {
  std::vector<Entry> out;
  if (!list || list->type != REDIS_REPLY_ARRAY) return out;
  out.reserve(list->elements);
  for (size_t i = 0; i < list->elements; ++i) {
    Entry e = Entry::from(list->element[i], own);
    // An empty id marks an item that was not an id with its fields.
    if (!e.id.empty()) out.push_back(std::move(e));
  }
  return out;
}

std::string proofKeyOf(const std::string& prefix, const std::string& user, bool laser) {
  return prefix + "m:" + user + (laser ? ":laser" : "");
}

// The prefix carries the session's hash tag, so an inbox, its proofs and the log share a slot, as
// one function call on all three needs in a cluster. For "wb:{s1}:" and ann the laser inbox is
// "wb:{s1}:m:ann:inbox:laser".
std::string inboxKeyOf(const std::string& prefix, const std::string& user, bool laser) {
  return prefix + "m:" + user + ":inbox" + (laser ? ":laser" : "");
}

std::string relayKeyOf(const std::string& prefix) { return prefix + "relay"; }

std::vector<ProofRead> proofReadsOf(const std::vector<Entry>& entries, const std::string& prefix,
                                    bool laser) {
  std::map<std::string, std::pair<std::string, std::string>> spans;  // user: first, last id
  for (const auto& e : entries) {
    // Entries must come in id order, as a writer's first and last seen become the bounds. With ann
    // at 1-0 and 5-0 and bob at 2-0, ann's read runs from 5-0 down to 1-0 and bob's covers 2-0
    // alone.
    auto [it, fresh] = spans.try_emplace(e.user, e.id, e.id);
    if (!fresh) it->second.second = e.id;
  }
  std::vector<ProofRead> reads;
  for (const auto& [user, span] : spans)
    if (!user.empty())
      reads.push_back(
          {user, {"XREVRANGE", proofKeyOf(prefix, user, laser), span.second, span.first}});
  return reads;
}

bool addProofs(const std::string& user, const redisReply* r, Proven& proven) {
  if (!r || redirectOf(r)) return false;
  // WRONGTYPE is a final answer that adds no proofs, so that writer's entries fall in keepVouched;
  // other errors leave the read unanswered.
  if (r->type == REDIS_REPLY_ERROR) return str(r).starts_with("WRONGTYPE");
  for (const auto& proof : entriesOf(r)) proven.emplace(user, proof.id);
  return true;
}

void keepVouched(std::vector<Entry>& entries, const Proven& proven) {
  std::erase_if(entries, [&](const Entry& e) {
    // User and id must match together: another member's proof of the same id does not count.
    if (proven.count({e.user, e.id})) return false;
    logLine("entry " + e.id + " without its writer's proof ignored");
    return true;
  });
}

bool namesItsWriter(const Entry& e) {
  if (e.kind != "action") return true;
  const auto author = namedAuthor(e.data);
  // An action in which no author is found passes, as there is no name to contradict its writer.
  if (!author || *author == e.user) return true;
  logLine("entry " + e.id + " names another author than its writer; ignored");
  return false;
}

void keepProven(std::vector<Entry>& entries, const Proven& proven) {
  // Proofs go first, so that the author is compared with a writer Redis has vouched for.
  keepVouched(entries, proven);
  std::erase_if(entries, [](const Entry& e) { return !namesItsWriter(e); });
}

}  // namespace dorvak
