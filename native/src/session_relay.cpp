#include "session_relay.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "log.h"
#include "session_functions.h"

namespace dorvak {

namespace {

using namespace std::chrono_literals;

// A move's bounds: the append function's most entries per call, and what a board's call holds.
constexpr const char* kMoveEntries = "256";
constexpr const char* kMoveBytes = "1048576";
constexpr const char* kLaserMoveBytes = "65536";
// How long a wait for new entries blocks, and how often the members are read again.
constexpr const char* kWaitMs = "1000";
constexpr auto kRelayListEvery = 1s;
constexpr int kRelayIoSeconds = 10;

}  // namespace

SessionRelay::SessionRelay(const RedisUrl& url, std::string sessionId)
    : url_(url),
      sessionId_(std::move(sessionId)),
      prefix_("wb:{" + sessionId_ + "}:"),
      thread_([this] { run(); }) {}

SessionRelay::~SessionRelay() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (ctx_) ::shutdown(ctx_->fd, SHUT_RDWR);
  }
  wake_.notify_all();
  thread_.join();
}

bool SessionRelay::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, delay, [&] { return stopping_; });
  return !stopping_;
}

void SessionRelay::say(const std::string& line) {
  if (line == said_) return;
  said_ = line;
  logLine("relay of session " + sessionId_ + ": " + line);
}

void SessionRelay::run() {
  ignoreBrokenPipes();
  int failures = 0;
  while (true) {
    std::string why;
    Link c = connect(&why);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      ctx_ = c.get();
    }
    Outcome outcome = Outcome::lost;
    if (c) {
      failures = 0;
      outcome = serve(c.get());
      if (outcome == Outcome::lost && c->err) why = c->errstr;
    }
    {
      std::lock_guard lock(mutex_);
      ctx_ = nullptr;
      if (stopping_) return;
    }
    c.reset();
    if (!why.empty()) say("lost Redis: " + why);
    const auto delay = std::chrono::milliseconds(std::min(100 << std::min(failures++, 5), 3000));
    if (!pause(delay)) return;
  }
}

// A link to the node that serves the session's slot: one Redis, or the cluster's master for it.
Link SessionRelay::connect(std::string* why) {
  RedisNode node{url_.host, url_.port};
  Outcome outcome;
  return openSlotOwner(&node, keySlot(prefix_), url_, "dorvak-relay", kRelayIoSeconds, &outcome,
                       why);
}

Outcome SessionRelay::serve(redisContext* c) {
  listed_ = {};
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return Outcome::stopped;
    }
    if (std::chrono::steady_clock::now() - listed_ >= kRelayListEvery) {
      if (auto o = listMembers(c); o != Outcome::ok) return o;
    }
    size_t moved = 0;
    const Outcome o = moveRound(c, &moved);
    if (o == Outcome::lost || o == Outcome::moved) return o;
    if (moved > 0) continue;
    // Refused or busy: the same moves are tried again a little later.
    if (o != Outcome::ok) {
      if (!pause(200ms)) return Outcome::stopped;
      continue;
    }
    if (auto w = waitForEntries(c); w != Outcome::ok) return w;
  }
}

// The members whose inboxes it empties: scripts/provision-session adds them.
Outcome SessionRelay::listMembers(redisContext* c) {
  Reply r = command(c, {"SMEMBERS", relayKeyOf(prefix_)});
  if (!r) return Outcome::lost;
  if (redirectOf(r.get())) return Outcome::moved;
  if (r->type != REDIS_REPLY_ARRAY) {
    say("cannot read its members: " + str(r.get()));
    return Outcome::refused;
  }
  members_.clear();
  for (size_t i = 0; i < r->elements; ++i) members_.push_back(str(r->element[i]));
  std::sort(members_.begin(), members_.end());
  listed_ = std::chrono::steady_clock::now();
  return Outcome::ok;
}

// One bounded move of each member's inbox and laser inbox, all sent before any answer is read.
// A member whose inbox cannot be moved (a member may spoil its own, say with a key of another
// type) is said and left out of the waits, so the others go on.
Outcome SessionRelay::moveRound(redisContext* c, size_t* moved) {
  const std::string log = prefix_ + "log", laser = prefix_ + "laser";
  for (const auto& m : members_) {
    appendArgv(c, {"FCALL", kRelayFunction, "3", inboxKeyOf(prefix_, m), log,
                   proofKeyOf(prefix_, m), kMoveEntries, kMoveBytes, "log"});
    appendArgv(c, {"FCALL", kRelayFunction, "3", inboxKeyOf(prefix_, m, true), laser,
                   proofKeyOf(prefix_, m, true), kMoveEntries, kLaserMoveBytes, "laser"});
  }
  Outcome outcome = Outcome::ok;
  bool load = false;
  stuck_.clear();
  for (size_t i = 0; i < 2 * members_.size(); ++i) {
    Reply r = nextReply(c);
    if (!r) return Outcome::lost;
    if (r->type == REDIS_REPLY_INTEGER) {
      *moved += static_cast<size_t>(std::max<long long>(r->integer, 0));
      continue;
    }
    const std::string text = str(r.get());
    if (redirectOf(r.get()) || isTransient(r.get())) {
      outcome = redirectOf(r.get()) ? Outcome::moved : Outcome::refused;
    } else if (isFunctionMissing(r.get())) {
      load = true;
      outcome = Outcome::refused;
    } else {
      say("the move of member " + members_[i / 2] + " was refused: " + text);
      stuck_.insert(members_[i / 2]);
    }
  }
  if (load) {
    // A Redis restarted without its data: the administrator may load the functions.
    Reply r = command(c, {"FUNCTION", "LOAD", "REPLACE", kSessionFunctions});
    if (!r) return Outcome::lost;
    if (r->type != REDIS_REPLY_STRING) say("cannot load the session's functions: " + str(r.get()));
  }
  return outcome;
}

// Blocks until an inbox holds something, or a while passes (to read the members again). The
// moves empty every inbox, so anything from its start on is new.
Outcome SessionRelay::waitForEntries(redisContext* c) {
  std::vector<std::string> args{"XREAD", "COUNT", "1", "BLOCK", kWaitMs, "STREAMS"};
  for (const auto& m : members_) {
    if (stuck_.count(m)) continue;
    args.push_back(inboxKeyOf(prefix_, m));
    args.push_back(inboxKeyOf(prefix_, m, true));
  }
  const size_t streams = args.size() - 6;
  if (streams == 0) return pause(kRelayListEvery) ? Outcome::ok : Outcome::stopped;
  args.insert(args.end(), streams, "0-0");
  Reply r = command(c, args);
  if (!r) return Outcome::lost;
  if (redirectOf(r.get())) return Outcome::moved;
  if (r->type == REDIS_REPLY_ERROR) {
    say("cannot wait for entries: " + str(r.get()));
    return pause(kRelayListEvery) ? Outcome::ok : Outcome::stopped;
  }
  return Outcome::ok;
}

}  // namespace dorvak
