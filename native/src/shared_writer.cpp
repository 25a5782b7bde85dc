#include "shared_writer.h"

#include <algorithm>
#include <functional>

#include "log.h"
#include "session_functions.h"

namespace dorvak {

namespace {

using namespace std::chrono_literals;

// The append function refuses a call of more entries (MAX_ENTRIES in session_functions.lua).
constexpr size_t kMemberEntries = 256;
constexpr size_t kMemberBytes = 1 << 20;
constexpr size_t kRoundBytes = 8 << 20;
constexpr size_t kBacklogReported = 1000;
// Back-pressure. A member whose entries Redis has not stored yet reach either bound, or whose
// writer holds this much of its flowing members', waits before it queues more, while its writer
// is making progress: two rounds' worth keeps a full round ready behind the one in flight.
constexpr size_t kMemberBoundEntries = 64;
constexpr size_t kMemberBoundBytes = 1 << 20;
constexpr size_t kWriterBoundBytes = 2 * kRoundBytes;
// The board calls from its UI thread: it never waits longer than this for one send.
constexpr auto kSendWait = 100ms;
constexpr int kWriterIoSeconds = 10;
// A laser move that could not be sent is sent again while it is this fresh; an older one is
// dropped (and counted in the log): the pointer has moved on, and newer moves supersede it.
constexpr auto kLaserFresh = 1s;

std::string nodeKey(const RedisNode& node) { return node.host + ':' + std::to_string(node.port); }

}  // namespace

size_t Outgoing::size() const {
  size_t bytes = 64;
  for (const auto& f : fields) bytes += f.size();
  return bytes;
}

// One call of a batch: its command and the entries it carries.
struct SharedWriter::Call {
  bool append = false;  // to the log; otherwise a laser move
  std::vector<std::string> args;
  std::vector<size_t> entries;  // the batch's entries it carries
};

// What one member sends in a round, and how much of it Redis took.
struct SharedWriter::Batch {
  std::shared_ptr<WriterMember> member;
  std::deque<Outgoing> entries;
  std::vector<bool> done;  // stored, or refused for good and said
  RedisNode to;
  bool asking = false;
  bool relayed = false;
  std::vector<Call> calls;
};

std::shared_ptr<SharedWriter> SharedWriter::forUrl(const RedisUrl& url) {
  static std::mutex mutex;
  // Never destroyed: a writer may still end after the process's statics have.
  static auto* writers = new std::map<std::string, std::weak_ptr<SharedWriter>>;
  const std::string key = url.host + ':' + std::to_string(url.port) + '/' + std::to_string(url.db) +
                          '/' + std::to_string(url.hasPassword) + '/' + url.user + '\n' +
                          url.password;
  std::lock_guard lock(mutex);
  std::erase_if(*writers, [](const auto& w) { return w.second.expired(); });
  auto& slot = (*writers)[key];
  if (auto writer = slot.lock()) return writer;
  auto writer = std::make_shared<SharedWriter>(url);
  slot = writer;
  return writer;
}

SharedWriter::SharedWriter(const RedisUrl& url) : url_(url), thread_([this] { run(); }) {}

SharedWriter::~SharedWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool SharedWriter::send(const std::shared_ptr<WriterMember>& member,
                        std::vector<std::string> fields, bool laser, bool paced) {
  WriterMember& m = *member;
  // A pointer moves on while the link is down: its old moves would only replay it later.
  if (laser && m.held) return true;
  const auto deadline = std::chrono::steady_clock::now() + kSendWait;
  bool slowed = false, waitedOut = false;
  size_t unsentBytes = 0;
  while (true) {
    uint64_t seen;
    {
      std::lock_guard lock(roomMutex_);
      seen = roomGen_;
    }
    {
      std::lock_guard lock(m.mutex);
      if (m.closed) return false;
      const bool over = paced && !laser && overBound(m);
      if (over && std::chrono::steady_clock::now() >= deadline) waitedOut = true;
      if (!over || waitedOut) {
        // Past the longest wait it is queued all the same: nothing the board sent is dropped.
        queue(m, std::move(fields), laser);
        unsentBytes = m.unsentBytes;
        break;
      }
    }
    slowed = true;
    std::unique_lock lock(roomMutex_);
    room_.wait_until(lock, deadline, [&] { return roomGen_ != seen; });
  }
  if (slowed) noteSlowed(waitedOut, unsentBytes);
  list(member);
  return true;
}

void SharedWriter::setLinked(const std::shared_ptr<WriterMember>& member, bool linked) {
  bool waiting;
  {
    std::lock_guard lock(member->mutex);
    member->linked = linked;
    waiting = !member->outbox.empty();
  }
  roomChanged();
  if (!linked) return;
  std::lock_guard lock(mutex_);
  if (!member->held) return;
  member->held = false;
  if (waiting && !member->listed) {
    member->listed = true;
    ready_.push_back(member);
    changed_.notify_all();
  }
}

void SharedWriter::setRelayed(const std::shared_ptr<WriterMember>& member, bool relayed) {
  {
    std::lock_guard lock(member->mutex);
    member->relayed = relayed;
    if (member->outbox.empty()) return;
  }
  list(member);
}

// Under the member's mutex.
void SharedWriter::queue(WriterMember& m, std::vector<std::string> fields, bool laser) {
  const uint64_t seq = laser ? 0 : ++m.nextSeq;
  m.outbox.push_back({std::move(fields), seq, std::chrono::steady_clock::now()});
  ++m.unsent;
  m.unsentBytes += m.outbox.back().size();
  recount(m);
  // The backlog stays near the bounds while Redis makes progress; while it does not (a cut
  // link), entries wait here, and it is said each time the backlog doubles.
  size_t& reported = m.backlogReported;
  if (reported == 0) reported = kBacklogReported;
  if (m.outbox.size() >= reported) {
    logLine(std::to_string(m.outbox.size()) + " entries wait to be sent to the session");
    reported *= 2;
  } else if (m.outbox.size() < kBacklogReported / 2) {
    reported = kBacklogReported;
  }
}

// Under the member's mutex. Only while the member's link is up and its writer stores what it
// sends: a send while the link is down or coming back never waits.
bool SharedWriter::overBound(const WriterMember& m) const {
  if (!m.linked || !m.flowing) return false;
  return m.unsent >= kMemberBoundEntries || m.unsentBytes >= kMemberBoundBytes ||
         flowingBytes_.load() >= kWriterBoundBytes;
}

// Under the member's mutex: what of its backlog the writer's flowing total holds.
void SharedWriter::recount(WriterMember& m) {
  const size_t now = m.flowing ? m.unsentBytes : 0;
  if (now >= m.counted)
    flowingBytes_ += now - m.counted;
  else
    flowingBytes_ -= m.counted - now;
  m.counted = now;
}

void SharedWriter::roomChanged() {
  {
    std::lock_guard lock(roomMutex_);
    ++roomGen_;
  }
  room_.notify_all();
}

namespace {
std::atomic<uint64_t> gSlowed{0}, gWaitedOut{0};
}  // namespace

PacingCounts pacingCounts() { return {gSlowed.load(), gWaitedOut.load()}; }

void SharedWriter::noteSlowed(bool waitedOut, size_t unsentBytes) {
  ++gSlowed;
  if (waitedOut) ++gWaitedOut;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(slowMutex_);
  ++slowed_;
  if (waitedOut) ++waitedOut_;
  if (now - slowSaid_ < 1s) return;
  slowSaid_ = now;
  logLine("Redis stores entries slower than they are sent: " + std::to_string(slowed_) +
          " sends waited for it (" + std::to_string(waitedOut_) + " the longest allowed, " +
          std::to_string(kSendWait.count()) + " ms); " + std::to_string(unsentBytes >> 10) +
          " KB of the member's and " + std::to_string(flowingBytes_.load() >> 10) +
          " KB of the process's wait to be stored");
  slowed_ = waitedOut_ = 0;
}

void SharedWriter::list(const std::shared_ptr<WriterMember>& member) {
  std::lock_guard lock(mutex_);
  if (member->listed || member->held) return;
  member->listed = true;
  ready_.push_back(member);
  changed_.notify_all();
}

void SharedWriter::remove(const std::shared_ptr<WriterMember>& member) {
  {
    std::lock_guard lock(member->mutex);
    member->closed = true;
  }
  roomChanged();
  std::unique_lock lock(mutex_);
  member->removing = true;
  if (!member->listed) {
    member->listed = true;
    ready_.push_back(member);
  }
  changed_.notify_all();
  served_.wait(lock, [&] { return !member->listed; });
}

void SharedWriter::run() {
  ignoreBrokenPipes();
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return stop_ || !ready_.empty(); });
    if (stop_) break;
    lock.unlock();
    std::vector<Batch> round = takeRound();
    unreached_ = slowDown_ = false;
    sendRound(round);
    for (Batch& batch : round) settle(batch);
    roomChanged();
    lock.lock();
    if (!unreached_ && !slowDown_) {
      failures_ = 0;
      continue;
    }
    // Redis out of reach or busy: wait before the next round, unless a member is leaving.
    failures_ = unreached_ ? failures_ + 1 : std::min(failures_ + 1, 3);
    const auto delay = std::chrono::milliseconds(std::min(200 << std::min(failures_, 5), 5000));
    changed_.wait_for(lock, delay, [&] {
      return stop_ ||
             std::any_of(ready_.begin(), ready_.end(), [](const auto& m) { return m->removing; });
    });
  }
}

// The pending entries of the members in the list, each member's in order, up to a round's size;
// the others wait for the next round.
std::vector<SharedWriter::Batch> SharedWriter::takeRound() {
  std::vector<Batch> round;
  size_t roundBytes = 0;
  std::lock_guard lock(mutex_);
  while (!ready_.empty() && roundBytes < kRoundBytes) {
    Batch batch;
    batch.member = std::move(ready_.front());
    ready_.pop_front();
    WriterMember& m = *batch.member;
    std::lock_guard member(m.mutex);
    if (!m.relayed && !m.removing) {
      // Listed again once it is known where its entries go.
      m.listed = false;
      continue;
    }
    batch.relayed = m.relayed.value_or(false);
    batch.to = m.asked.value_or(m.node);
    batch.asking = m.asked.has_value();
    m.asked.reset();
    size_t bytes = 0;
    while (!m.outbox.empty() && batch.entries.size() < kMemberEntries && bytes < kMemberBytes) {
      bytes += m.outbox.front().size();
      batch.entries.push_back(std::move(m.outbox.front()));
      m.outbox.pop_front();
    }
    roundBytes += bytes;
    batch.done.assign(batch.entries.size(), false);
    round.push_back(std::move(batch));
  }
  return round;
}

void SharedWriter::sendRound(std::vector<Batch>& round) {
  // One append call per member for its log entries, first, then its laser moves.
  std::map<std::string, std::vector<Batch*>> byNode;
  for (Batch& batch : round) {
    const WriterMember::Keys& keys = batch.member->keys;
    // Through the session's functions (session_functions.lua): they vouch for the writer, and
    // they are the only code a provisioned member may run (a relayed member's go to its inboxes).
    Call append{true,
                batch.relayed ? std::vector<std::string>{"FCALL", kSubmitFunction, "2", keys.inbox,
                                                         keys.seq, keys.conn}
                              : std::vector<std::string>{"FCALL", kAppendFunction, "3", keys.log,
                                                         keys.proofs, keys.seq, keys.conn},
                {}};
    uint64_t prev = batch.member->lastStored;
    for (size_t i = 0; i < batch.entries.size(); ++i) {
      const Outgoing& o = batch.entries[i];
      if (o.seq == 0) continue;
      append.args.insert(append.args.end(), {std::to_string(o.seq), std::to_string(prev),
                                             std::to_string(o.fields.size())});
      append.args.insert(append.args.end(), o.fields.begin(), o.fields.end());
      append.entries.push_back(i);
      prev = o.seq;
    }
    if (!append.entries.empty()) batch.calls.push_back(std::move(append));
    for (size_t i = 0; i < batch.entries.size(); ++i) {
      if (batch.entries[i].seq != 0) continue;
      Call laser{false,
                 batch.relayed
                     ? std::vector<std::string>{"FCALL", kSubmitLaserFunction, "1", keys.laserInbox}
                     : std::vector<std::string>{"FCALL", kLaserFunction, "2", keys.laser,
                                                keys.laserProofs},
                 {i}};
      laser.args.insert(laser.args.end(), batch.entries[i].fields.begin(),
                        batch.entries[i].fields.end());
      batch.calls.push_back(std::move(laser));
    }
    if (!batch.calls.empty()) byNode[nodeKey(batch.to)].push_back(&batch);
  }
  // Every node's calls go out before any reply is read: the nodes work side by side.
  std::vector<std::pair<redisContext*, std::vector<Batch*>*>> sent;
  for (auto& [key, batches] : byNode) {
    redisContext* c = linkTo(batches.front()->to, batches);
    if (!c) continue;
    for (Batch* batch : batches) {
      for (Call& call : batch->calls) {
        if (batch->asking) appendArgv(c, {"ASKING"});
        appendArgv(c, call.args);
      }
    }
    sent.emplace_back(c, &batches);
  }
  for (auto& [c, batches] : sent) {
    int done = 0;
    while (!done && redisBufferWrite(c, &done) == REDIS_OK) {
    }
  }
  for (auto& [c, batches] : sent) readReplies(c, *batches);
}

// A link to the node, on which the session's functions are loaded when a call found them
// missing; nothing (and said) when it cannot be had, in which case the batches wait for the next
// round, or their members are refused.
redisContext* SharedWriter::linkTo(const RedisNode& node, std::vector<Batch*>& batches) {
  const std::string key = nodeKey(node);
  Link& link = links_[key];
  Outcome outcome = Outcome::ok;
  std::string why;
  if (!link) link = openRedisNode(node, url_, "dorvak-writer", kWriterIoSeconds, &outcome, &why);
  if (link && !unloaded_.count(key)) return link.get();
  if (link) {
    // Where members may not load code, the administrator has loaded it (provision-session).
    Reply loaded = command(link.get(), {"FUNCTION", "LOAD", kSessionFunctions});
    if (loaded && (loaded->type == REDIS_REPLY_STRING ||
                   str(loaded.get()).find("already exists") != std::string::npos)) {
      unloaded_.erase(key);
      return link.get();
    }
    outcome = loaded ? Outcome::refused : Outcome::lost;
    why = "the session's functions are not loaded, and FUNCTION LOAD " +
          (loaded ? "was refused: " + str(loaded.get()) : std::string("failed"));
    link.reset();
  }
  links_.erase(key);
  logLine("cannot send to the session: " + why);
  unreached_ = true;
  if (outcome == Outcome::refused)
    for (Batch* batch : batches) refuse(*batch, why);
  return nullptr;
}

void SharedWriter::readReplies(redisContext* c, std::vector<Batch*>& batches) {
  bool lost = false;
  for (Batch* batch : batches) {
    WriterMember& m = *batch->member;
    for (const Call& call : batch->calls) {
      if (batch->asking && !lost) lost = !nextReply(c);
      Reply r = lost ? nullptr : nextReply(c);
      if (!r) {
        if (!lost) logLine(std::string("lost the session link while sending: ") + c->errstr);
        lost = true;
        continue;
      }
      const bool append = call.append;
      if (append && r->type == REDIS_REPLY_INTEGER) {
        const uint64_t last = static_cast<uint64_t>(std::max<long long>(r->integer, 0));
        if (last < m.lastStored)
          logLine("the session's Redis lost entries it had stored (restarted without its data?)");
        m.lastStored = last;
        for (size_t i : call.entries) batch->done[i] = batch->entries[i].seq <= last;
        continue;
      }
      if (r->type != REDIS_REPLY_ERROR) {
        for (size_t i : call.entries) batch->done[i] = true;
        continue;
      }
      if (const auto redirect = redirectOf(r.get())) {
        if (redirect->ask) {
          m.asked = redirect->node;
        } else if (!(m.node == redirect->node)) {
          m.node = redirect->node;
          m.moved(redirect->node);
        }
      } else if (isFunctionMissing(r.get())) {
        // A fresh Redis, or one restarted without its data: loaded before the next round.
        unloaded_.insert(nodeKey(batch->to));
        slowDown_ = true;
      } else if (isTransient(r.get())) {
        slowDown_ = true;
      } else if (append) {
        // Refused for good: permissions, a malformed entry, a log that takes no more.
        refuse(*batch, "append refused: " + str(r.get()));
      } else {
        logLine("laser move refused: " + str(r.get()));
        for (size_t i : call.entries) batch->done[i] = true;
      }
    }
  }
  if (!lost) return;
  for (auto it = links_.begin(); it != links_.end(); ++it) {
    if (it->second.get() != c) continue;
    links_.erase(it);
    break;
  }
}

// Puts back what Redis did not take, in front and in order, and lists the member again while it
// holds more. A leaving member's entries are sent once: what fails then is dropped, and said.
void SharedWriter::settle(Batch& batch) {
  WriterMember& m = *batch.member;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  size_t staleLasers = 0, dropped = 0;
  bool more = false;
  {
    std::lock_guard member(m.mutex);
    bool progress = batch.entries.empty();
    for (size_t i = batch.entries.size(); i-- > 0;) {
      Outgoing& o = batch.entries[i];
      if (batch.done[i]) {
        progress = true;
      } else if (o.seq == 0 && now - o.queued > kLaserFresh) {
        ++staleLasers;
      } else if (m.removing) {
        ++dropped;
      } else {
        m.outbox.push_front(std::move(o));
        continue;
      }
      --m.unsent;
      m.unsentBytes -= o.size();
    }
    // A round that stored none of the member's entries (a cut link, a node out of reach, a busy
    // or moving slot) holds its sends back no longer: they queue until one stores again.
    m.flowing = progress;
    recount(m);
    more = !m.outbox.empty();
  }
  if (staleLasers > 0)
    logLine(std::to_string(staleLasers) + " laser moves not sent: over a second old");
  if (dropped > 0)
    logLine("the link ended with " + std::to_string(dropped) + " entries not sent to the session");
  if (more && (!m.held || m.removing)) {
    ready_.push_back(batch.member);
    return;
  }
  m.listed = false;
  served_.notify_all();
}

// Sending again would be refused again, and dropping the entries would leave the board drawing
// alone: the member's link goes down with the reason, once, and its entries wait unsent (its
// later sends too) until the link is up again. A leaving member's are dropped, and said.
void SharedWriter::refuse(Batch& batch, const std::string& why) {
  WriterMember& m = *batch.member;
  bool leaving;
  {
    std::lock_guard lock(mutex_);
    if (m.held) return;
    leaving = m.removing;
    m.held = !leaving;
  }
  if (leaving) {
    logLine(why);
    return;
  }
  logLine(why + "; the link is down until it connects again");
  m.refused();
}

}  // namespace dorvak
