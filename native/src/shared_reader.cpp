#include "shared_reader.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>

#include "log.h"

namespace dorvak {

namespace {

constexpr int kSharedBatch = 500;
// New members are read from the next call on: the wait for the first stays short.
constexpr int kSharedBlockMs = 100;
constexpr auto kSharedReplyTimeout = std::chrono::seconds(15);
constexpr int kSharedIoSeconds = 15;
constexpr size_t kReaderShares = 4;
constexpr auto kSharedPace = std::chrono::milliseconds(5);
// A cluster's round costs Redis a call per session however few entries it finds: a round over
// many sessions waits longer, which bounds a reader's calls at 4 000 a second.
constexpr auto kPacePerSession = std::chrono::microseconds(250);
constexpr auto kLongestPace = std::chrono::milliseconds(25);
// Rounds that read no log entry: laser moves alone, or a cluster's idle round (the first entry
// after a quiet spell waits up to this long).
constexpr auto kQuietPace = std::chrono::milliseconds(20);

std::string idText(const StreamId& id) {
  return std::to_string(id.ms) + "-" + std::to_string(id.seq);
}

// What ends a session's members when a read of it is answered by an error.
Outcome sessionFailure(const redisReply* r, const char* what) {
  // Served elsewhere, or mid-move: the member's own link follows the cluster.
  if (redirectOf(r) || str(r).starts_with("TRYAGAIN")) return Outcome::moved;
  if (isTransient(r)) return Outcome::lost;
  logLine(std::string(what) + " refused: " + str(r));
  return Outcome::refused;
}

}  // namespace

// The members of one session here, and where the session is read from this round.
struct SharedReader::Session {
  std::vector<ReaderSubscription*> subs;
  StreamId logFrom, laserFrom;
  std::vector<Entry> log, laser;
  std::string logLast, laserLast;
  Outcome outcome = Outcome::ok;  // otherwise the members end with it
};

std::shared_ptr<SharedReader> SharedReader::forSession(const RedisNode& node, const RedisUrl& url,
                                                       const std::string& sessionId, bool cluster) {
  static std::mutex mutex;
  // Never destroyed: a reader may still end after the process's statics have.
  static auto* readers = new std::map<std::string, std::weak_ptr<SharedReader>>;
  const std::string key = node.host + ':' + std::to_string(node.port) + '/' +
                          std::to_string(url.db) + '/' + std::to_string(url.hasPassword) + '/' +
                          url.user + '\n' + url.password + '\n' + (cluster ? "c" : "") +
                          std::to_string(std::hash<std::string>{}(sessionId) % kReaderShares);
  std::lock_guard lock(mutex);
  std::erase_if(*readers, [](const auto& r) { return r.second.expired(); });
  auto& slot = (*readers)[key];
  if (auto reader = slot.lock()) return reader;
  auto reader = std::make_shared<SharedReader>(node, url, cluster);
  slot = reader;
  return reader;
}

SharedReader::SharedReader(const RedisNode& node, const RedisUrl& url, bool cluster)
    : node_(node), url_(url), cluster_(cluster), thread_([this] { run(); }) {}

SharedReader::~SharedReader() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (link_) ::shutdown(link_->fd, SHUT_RDWR);
  }
  changed_.notify_all();
  thread_.join();
}

void SharedReader::subscribe(std::shared_ptr<ReaderSubscription> subscription) {
  std::lock_guard lock(mutex_);
  subscriptions_.push_back(std::move(subscription));
  changed_.notify_all();
}

void SharedReader::unsubscribe(const ReaderSubscription* subscription) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscriptions_, [&](const auto& s) {
    if (s.get() != subscription) return false;
    s->dropped = true;
    return true;
  });
}

void SharedReader::endOne(ReaderSubscription& sub, Outcome outcome) {
  // Under mutex_: an unsubscribed member may be gone.
  if (sub.dropped) return;
  sub.dropped = true;
  std::lock_guard lock(sub.mutex);
  sub.ended = outcome;
  sub.wake.notify_all();
}

void SharedReader::endAll(Subscriptions& subs, Outcome outcome) {
  std::lock_guard lock(mutex_);
  for (auto& s : subs) endOne(*s, outcome);
}

SharedReader::Subscriptions SharedReader::waitForSubscriptions() {
  std::unique_lock lock(mutex_);
  auto live = [&] {
    return std::any_of(subscriptions_.begin(), subscriptions_.end(),
                       [](const auto& s) { return !s->dropped; });
  };
  changed_.wait(lock, [&] { return stop_ || live(); });
  Subscriptions subs;
  if (stop_) return subs;
  for (const auto& s : subscriptions_)
    if (!s->dropped) subs.push_back(s);
  return subs;
}

void SharedReader::run() {
  ignoreBrokenPipes();
  Link c;
  int failures = 0;
  while (true) {
    Subscriptions subs = waitForSubscriptions();
    if (subs.empty()) break;
    if (!c) {
      Outcome outcome;
      std::string why;
      c = openRedisNode(node_, url_, "dorvak-reader", kSharedIoSeconds, &outcome, &why);
      if (!c) {
        logLine("cannot open the session reader: " + why);
        // Each member tries again on its own, and subscribes anew.
        endAll(subs, outcome);
        std::unique_lock lock(mutex_);
        const auto delay =
            std::chrono::milliseconds(std::min(200 << std::min(++failures, 5), 5000));
        changed_.wait_for(lock, delay, [&] { return stop_; });
        continue;
      }
      std::lock_guard lock(mutex_);
      if (stop_) break;
      link_ = c.get();
    }
    failures = 0;
    const auto started = Clock::now();
    RoundRead read;
    const Outcome outcome = readRound(c.get(), subs, read);
    if (outcome == Outcome::ok) {
      // While entries flow, a call a few milliseconds later reads many at once: Redis's cost
      // of a call over many streams is mostly per call. Laser moves alone wake the reader at a
      // slower pace, and so does a cluster's idle round, which does not block.
      std::unique_lock lock(mutex_);
      const auto pace = !read.log   ? kQuietPace
                        : !cluster_ ? kSharedPace
                                    : std::clamp<Clock::duration>(kPacePerSession * read.sessions,
                                                                  kSharedPace, kLongestPace);
      if (read.any || cluster_) changed_.wait_until(lock, started + pace, [&] { return stop_; });
      continue;
    }
    if (outcome != Outcome::stopped) endAll(subs, outcome);
    std::lock_guard lock(mutex_);
    link_ = nullptr;
    c.reset();
    if (stop_) break;
  }
  std::lock_guard lock(mutex_);
  link_ = nullptr;
}

// Every session of the members, each read from the earliest place one of its members is at;
// the members get what lies past their own place.
Outcome SharedReader::readRound(redisContext* c, Subscriptions& subs, RoundRead& read) {
  Sessions sessions;
  {
    std::lock_guard lock(mutex_);
    for (auto& s : subs) {
      auto [it, fresh] = sessions.try_emplace(s->prefix);
      Session& session = it->second;
      session.logFrom = fresh ? s->logAt : std::min(session.logFrom, s->logAt);
      session.laserFrom = fresh ? s->laserAt : std::min(session.laserFrom, s->laserAt);
      session.subs.push_back(s.get());
    }
  }
  read.sessions = sessions.size();
  const Outcome o =
      cluster_ ? readEach(c, subs, sessions, read) : readAllAtOnce(c, subs, sessions, read);
  if (o != Outcome::ok) return o;
  if (read.any)
    if (const Outcome v = vouchAll(c, sessions); v != Outcome::ok) return v;
  handOut(sessions);
  return Outcome::ok;
}

// One blocking XREAD over every session's log and laser streams.
Outcome SharedReader::readAllAtOnce(redisContext* c, Subscriptions& subs, Sessions& sessions,
                                    RoundRead& read) {
  std::vector<std::string> args{
      "XREAD",  "COUNT", std::to_string(kSharedBatch), "BLOCK", std::to_string(kSharedBlockMs),
      "STREAMS"};
  for (const auto& [prefix, session] : sessions) {
    args.push_back(prefix + "log");
    args.push_back(prefix + "laser");
  }
  for (const auto& [prefix, session] : sessions) {
    args.push_back(idText(session.logFrom));
    args.push_back(idText(session.laserFrom));
  }
  appendArgv(c, args);
  Reply r;
  auto lastLook = Clock::time_point{};
  if (const Outcome o = awaitReply(c, subs, r, lastLook); o != Outcome::ok) return o;
  if (r->type == REDIS_REPLY_NIL) return Outcome::ok;
  read.any = true;
  if (r->type != REDIS_REPLY_ARRAY) {
    if (isTransient(r.get()) || redirectOf(r.get())) return Outcome::lost;
    logLine("XREAD refused: " + str(r.get()));
    return Outcome::refused;
  }
  takeStreams(r.get(), sessions, read);
  return Outcome::ok;
}

// One XREAD per session, each over keys of one slot, pipelined and not blocking.
Outcome SharedReader::readEach(redisContext* c, Subscriptions& subs, Sessions& sessions,
                               RoundRead& read) {
  for (const auto& [prefix, session] : sessions)
    appendArgv(c, {"XREAD", "COUNT", std::to_string(kSharedBatch), "STREAMS", prefix + "log",
                   prefix + "laser", idText(session.logFrom), idText(session.laserFrom)});
  auto lastLook = Clock::time_point{};
  for (auto& [prefix, session] : sessions) {
    Reply r;
    if (const Outcome o = awaitReply(c, subs, r, lastLook); o != Outcome::ok) return o;
    if (r->type == REDIS_REPLY_NIL) continue;
    if (r->type == REDIS_REPLY_ARRAY)
      takeStreams(r.get(), sessions, read);
    else
      session.outcome = sessionFailure(r.get(), "XREAD");
  }
  return Outcome::ok;
}

// Waits for the read's answer, and meanwhile for the members' own links: a member whose link
// is cut starts over on its own.
Outcome SharedReader::awaitReply(redisContext* c, Subscriptions& subs, Reply& reply,
                                 Clock::time_point& lastLook) {
  int done = 0;
  while (!done)
    if (redisBufferWrite(c, &done) != REDIS_OK) return Outcome::lost;
  std::vector<pollfd> fds{{c->fd, POLLIN, 0}};
  for (const auto& s : subs) fds.push_back({s->memberFd, POLLRDHUP, 0});
  const auto deadline = Clock::now() + kSharedReplyTimeout;
  // A long answer comes in many reads: the members' links are looked at once in a while.
  while (true) {
    void* raw = nullptr;
    if (redisGetReplyFromReader(c, &raw) != REDIS_OK) return Outcome::lost;
    if (raw) {
      reply.reset(static_cast<redisReply*>(raw));
      return Outcome::ok;
    }
    const auto now = Clock::now();
    if (now > deadline) return Outcome::lost;
    const bool look = now - lastLook > std::chrono::milliseconds(50);
    if (look) lastLook = now;
    for (auto& f : fds) f.revents = 0;
    if (::poll(fds.data(), look ? fds.size() : 1, 1000) < 0 && errno != EINTR) return Outcome::lost;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return Outcome::stopped;
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        endOne(*subs[i - 1], Outcome::lost);
        fds[i].fd = -1;
      }
    }
    if (fds[0].revents && redisBufferRead(c) != REDIS_OK) return Outcome::lost;
  }
}

void SharedReader::takeStreams(const redisReply* r, Sessions& sessions, RoundRead& read) {
  for (size_t s = 0; s < r->elements; ++s) {
    const redisReply* stream = r->element[s];
    if (!stream || stream->type != REDIS_REPLY_ARRAY || stream->elements != 2) continue;
    const std::string key = str(stream->element[0]);
    const bool laser = key.ends_with("laser");
    const auto it = sessions.find(key.substr(0, key.size() - (laser ? 5 : 3)));
    if (it == sessions.end()) continue;
    std::vector<Entry> entries = entriesOf(stream->element[1]);
    if (entries.empty()) continue;
    read.any = true;
    read.log = read.log || !laser;
    (laser ? it->second.laserLast : it->second.logLast) = entries.back().id;
    (laser ? it->second.laser : it->second.log) = std::move(entries);
  }
}

// The proofs of every session's new entries and laser moves, in one round trip.
Outcome SharedReader::vouchAll(redisContext* c, Sessions& sessions) {
  struct Read {
    Session* session;
    bool laser;
    ProofRead proof;
  };
  std::vector<Read> reads;
  for (auto& [prefix, session] : sessions)
    for (const bool laser : {false, true})
      for (auto& read : proofReadsOf(laser ? session.laser : session.log, prefix, laser))
        reads.push_back({&session, laser, std::move(read)});
  for (const auto& read : reads) appendArgv(c, read.proof.second);
  std::map<std::pair<Session*, bool>, Proven> proven;
  for (const auto& read : reads) {
    const Reply r = nextReply(c);
    if (!r) return Outcome::lost;
    Session* session = read.session;
    if (!addProofs(read.proof.first, r.get(), proven[{session, read.laser}]) &&
        session->outcome == Outcome::ok)
      session->outcome = sessionFailure(r.get(), "XREVRANGE");
  }
  for (auto& [prefix, session] : sessions) {
    if (!session.log.empty()) keepVouched(session.log, proven[{&session, false}]);
    if (!session.laser.empty()) keepVouched(session.laser, proven[{&session, true}]);
  }
  return Outcome::ok;
}

// Hands each member what it has not had; the members of a session that could not be read are
// ended, to start over or read on their own.
void SharedReader::handOut(Sessions& sessions) {
  std::lock_guard lock(mutex_);
  for (auto& [prefix, session] : sessions) {
    if (session.outcome != Outcome::ok) {
      for (ReaderSubscription* sub : session.subs) endOne(*sub, session.outcome);
      continue;
    }
    for (const bool laser : {false, true}) {
      const std::string& last = laser ? session.laserLast : session.logLast;
      if (last.empty()) continue;
      const StreamId lastId = StreamId::of(last);
      auto entries = std::make_shared<const std::vector<Entry>>(
          std::move(laser ? session.laser : session.log));
      for (ReaderSubscription* sub : session.subs) {
        StreamId& at = laser ? sub->laserAt : sub->logAt;
        if (sub->dropped || lastId <= at) continue;
        at = lastId;
        std::lock_guard member(sub->mutex);
        sub->inbox.push_back({laser, entries, last});
        sub->wake.notify_all();
      }
    }
  }
}

}  // namespace dorvak
