#include "redis_backend.h"

#include <hiredis/hiredis.h>
#include <pthread.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "log.h"

namespace dorvak {

namespace {

using namespace std::chrono_literals;

constexpr int kBatch = 500;
constexpr int kBlockMs = 5000;
constexpr int kLaserMaxLen = 1000;
constexpr int kAttemptsBeforeFailed = 4;

struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Argument vectors only: no command text is ever built from what members or the board send.
Reply command(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  return Reply(static_cast<redisReply*>(
      redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data())));
}

std::string str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS ||
               r->type == REDIS_REPLY_ERROR)
             ? std::string(r->str, r->len)
             : std::string();
}

std::string randomId() {
  std::random_device device;
  std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
  static const char* digits = "0123456789abcdef";
  std::string id;
  uint64_t v = gen();
  for (int i = 0; i < 16; ++i, v >>= 4) id += digits[v & 15];
  return id;
}

// Client names may not hold blanks; the name only helps an operator tell the links apart.
std::string clientName(const std::string& qxNumber, char role) {
  std::string name = "dorvak-";
  for (char ch : qxNumber)
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-') name += ch;
  return name + '-' + role;
}

const char* kindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::action:
      return "action";
    case EntryKind::status:
      return "status";
    case EntryKind::canvas:
      return "canvas";
    case EntryKind::screen:
      return "screen";
    case EntryKind::laser:
      return "laser";
  }
  return "";
}

// A link the server dropped must answer EPIPE on this thread, not end the board's process.
void ignoreBrokenPipes() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

struct Entry {
  std::string id;
  std::string kind, user, conn, data, role, version;

  static Entry from(const redisReply* item) {
    Entry e;
    if (!item || item->type != REDIS_REPLY_ARRAY || item->elements != 2) return e;
    e.id = str(item->element[0]);
    const redisReply* fields = item->element[1];
    if (!fields || fields->type != REDIS_REPLY_ARRAY) return e;
    for (size_t i = 0; i + 1 < fields->elements; i += 2) {
      const std::string name = str(fields->element[i]);
      std::string value = str(fields->element[i + 1]);
      if (name == "k")
        e.kind = std::move(value);
      else if (name == "u")
        e.user = std::move(value);
      else if (name == "c")
        e.conn = std::move(value);
      else if (name == "d")
        e.data = std::move(value);
      else if (name == "r")
        e.role = std::move(value);
      else if (name == "v")
        e.version = std::move(value);
    }
    return e;
  }
};

struct Outgoing {
  std::string kind;
  std::string data;
};

enum class Outcome { ok, lost, refused, closed, stopped };

// What a stretch of the session's stream holds for the board.
struct Gathered {
  std::vector<std::string> actions;
  std::optional<std::string> status;
  std::optional<std::string> canvas;
  bool participantJoined = false;
  bool closed = false;
};

class RedisBackend : public Backend {
 public:
  RedisBackend(const MemberInfo& info, const RedisUrl& url, std::shared_ptr<PortPoster> poster)
      : info_(info),
        url_(url),
        poster_(std::move(poster)),
        connId_(randomId()),
        logKey_("wb:{" + info.sessionId + "}:log"),
        laserKey_("wb:{" + info.sessionId + "}:laser") {}

  ~RedisBackend() override {
    poster_->silence();
    stopThreads();
  }

  void start() override {
    poster_->integer(DORVAK_EVENT_START_CONNECT);
    reader_ = std::thread([this] {
      ignoreBrokenPipes();
      runReader();
    });
    writer_ = std::thread([this] {
      ignoreBrokenPipes();
      runWriter();
    });
  }

  void send(EntryKind kind, std::string data) override { enqueue(kindName(kind), std::move(data)); }

  void close() override {
    if (info_.isOwner()) enqueue("close", "");
  }

  void leave() override {
    std::lock_guard lock(mutex_);
    leaving_ = true;
  }

  void end() override {
    stopThreads();
    poster_->closed();
    poster_->silence();
  }

  void networkChanged() override {
    std::lock_guard lock(mutex_);
    // A link over an interface that went away may never notice; start over at once.
    if (readerCtx_) ::shutdown(readerCtx_->fd, SHUT_RDWR);
    nudged_ = true;
    wake_.notify_all();
  }

  void ensureConnected() override {
    std::lock_guard lock(mutex_);
    nudged_ = true;
    wake_.notify_all();
  }

 private:
  // ---- links

  redisContext* connectLink(char role, Outcome* outcome, std::string* why) {
    const timeval connectTimeout{2, 0};
    redisContext* c = redisConnectWithTimeout(url_.host.c_str(), url_.port, connectTimeout);
    *outcome = Outcome::lost;
    if (!c || c->err) {
      *why = c ? c->errstr : "out of memory";
      redisFree(c);
      return nullptr;
    }
    // The reader waits in XREAD BLOCK; its socket gives up only well after that.
    const timeval io{role == 'r' ? kBlockMs / 1000 * 3 : 5, 0};
    redisSetTimeout(c, io);
    auto refuse = [&](const std::string& step, const Reply& r) -> redisContext* {
      *outcome = r ? Outcome::refused : Outcome::lost;
      *why = step + (r ? " refused: " + str(r.get()) : std::string(" failed: ") + c->errstr);
      redisFree(c);
      return nullptr;
    };
    if (url_.hasPassword) {
      std::vector<std::string> auth{"AUTH"};
      if (!url_.user.empty()) auth.push_back(url_.user);
      auth.push_back(url_.password);
      Reply r = command(c, auth);
      if (!r || r->type == REDIS_REPLY_ERROR) return refuse("AUTH", r);
    }
    if (url_.db != 0) {
      Reply r = command(c, {"SELECT", std::to_string(url_.db)});
      if (!r || r->type == REDIS_REPLY_ERROR) return refuse("SELECT", r);
    }
    // Naming is a courtesy: an ACL user may well not be allowed to.
    Reply named = command(c, {"CLIENT", "SETNAME", clientName(info_.qxNumber, role)});
    if (!named) return refuse("CLIENT SETNAME", named);
    *outcome = Outcome::ok;
    return c;
  }

  bool stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Waits for the back-off, a nudge or the end; true when it should go on.
  bool pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, delay, [&] { return stopping_ || nudged_; });
    nudged_ = false;
    return !stopping_;
  }

  bool waitForNudge() {
    std::unique_lock lock(mutex_);
    nudged_ = false;
    wake_.wait(lock, [&] { return stopping_ || nudged_; });
    nudged_ = false;
    return !stopping_;
  }

  static std::chrono::milliseconds backOff(int failures) {
    return std::chrono::milliseconds(std::min(200 << std::min(failures, 5), 5000));
  }

  // ---- reading

  void runReader() {
    bool joined = false;
    std::string lastId = "0-0";
    int failures = 0;
    while (!stopping()) {
      poster_->integer(DORVAK_EVENT_CONNECTING);
      Outcome outcome;
      std::string why;
      redisContext* c = connectLink('r', &outcome, &why);
      if (!c) {
        logLine("cannot open the session link: " + why);
        if (outcome == Outcome::refused) {
          // Asking again would be refused again: wait until the board says things changed.
          poster_->integer(DORVAK_EVENT_FAILED);
          if (!waitForNudge()) return;
          continue;
        }
        // Out of reach: failed after a few tries, yet it keeps trying slowly.
        if (++failures == kAttemptsBeforeFailed) poster_->integer(DORVAK_EVENT_FAILED);
        if (!pause(backOff(failures))) return;
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        if (stopping_) {
          redisFree(c);
          return;
        }
        readerCtx_ = c;
        nudged_ = false;
      }
      failures = 0;
      poster_->integer(DORVAK_EVENT_CONNECTED);
      std::string laserId;
      outcome = joined ? catchUp(c, lastId, laserId) : join(c, lastId, laserId);
      if (outcome == Outcome::ok) {
        joined = true;
        outcome = readLive(c, lastId, laserId);
      }
      {
        std::lock_guard lock(mutex_);
        readerCtx_ = nullptr;
      }
      redisFree(c);
      if (outcome == Outcome::closed || stopping()) return;
      if (outcome == Outcome::refused) {
        poster_->integer(DORVAK_EVENT_FAILED);
        if (!waitForNudge()) return;
      } else {
        poster_->integer(DORVAK_EVENT_DISCONNECTED);
        if (!pause(backOff(0))) return;
      }
    }
  }

  Outcome failure(redisContext* c, const Reply& r, const char* what) {
    if (!r) return stopping() ? Outcome::stopped : Outcome::lost;
    logLine(std::string(what) + " refused: " + str(r.get()));
    (void)c;
    return Outcome::refused;
  }

  Outcome join(redisContext* c, std::string& lastId, std::string& laserId) {
    poster_->integer(DORVAK_EVENT_FETCHING_HISTORY);
    Gathered history;
    std::string id = lastId;
    if (auto o = gather(c, "-", id, history); o != Outcome::ok) return o;
    if (auto o = latestLaserId(c, laserId); o != Outcome::ok) return o;
    Reply r = command(c, {"XADD", logKey_, "*", "k", "join", "u", info_.qxNumber, "c", connId_, "r",
                          std::to_string(info_.role), "v", std::to_string(info_.clientVersion)});
    if (!r || r->type == REDIS_REPLY_ERROR) return failure(c, r, "XADD");
    lastId = id;
    poster_->history(history.actions, history.status, 0);
    poster_->integer(DORVAK_EVENT_DATA_DEALT);
    if (history.participantJoined && info_.isOwner()) poster_->integer(DORVAK_EVENT_MEMBER_JOINED);
    return Outcome::ok;
  }

  // What the others sent while this member was away.
  Outcome catchUp(redisContext* c, std::string& lastId, std::string& laserId) {
    Gathered missed;
    std::string id = lastId;
    if (auto o = gather(c, "(" + lastId, id, missed); o != Outcome::ok) return o;
    if (auto o = latestLaserId(c, laserId); o != Outcome::ok) return o;
    lastId = id;
    poster_->history(missed.actions, missed.status, 1);
    if (missed.canvas) poster_->command("updateCanvasSize", *missed.canvas, false);
    if (missed.participantJoined && info_.isOwner()) poster_->integer(DORVAK_EVENT_MEMBER_JOINED);
    if (missed.closed) {
      poster_->closed();
      return Outcome::closed;
    }
    return Outcome::ok;
  }

  Outcome gather(redisContext* c, std::string from, std::string& lastId, Gathered& out) {
    while (true) {
      Reply r = command(c, {"XRANGE", logKey_, from, "+", "COUNT", std::to_string(kBatch)});
      if (!r || r->type != REDIS_REPLY_ARRAY) return failure(c, r, "XRANGE");
      for (size_t i = 0; i < r->elements; ++i) {
        Entry e = Entry::from(r->element[i]);
        if (e.id.empty()) continue;
        lastId = e.id;
        if (e.conn == connId_) continue;
        if (e.kind == "action")
          out.actions.push_back(std::move(e.data));
        else if (e.kind == "status")
          out.status = std::move(e.data);
        else if (e.kind == "canvas")
          out.canvas = std::move(e.data);
        else if (e.kind == "join")
          noteJoin(e, out.participantJoined);
        else if (e.kind == "close" && fromOwner(e))
          out.closed = true;
      }
      if (r->elements < static_cast<size_t>(kBatch)) return Outcome::ok;
      from = "(" + lastId;
    }
  }

  Outcome latestLaserId(redisContext* c, std::string& laserId) {
    Reply r = command(c, {"XREVRANGE", laserKey_, "+", "-", "COUNT", "1"});
    if (!r || r->type != REDIS_REPLY_ARRAY) return failure(c, r, "XREVRANGE");
    laserId = r->elements > 0 ? Entry::from(r->element[0]).id : "0-0";
    if (laserId.empty()) laserId = "0-0";
    return Outcome::ok;
  }

  Outcome readLive(redisContext* c, std::string& lastId, std::string& laserId) {
    while (true) {
      Reply r =
          command(c, {"XREAD", "COUNT", std::to_string(kBatch), "BLOCK", std::to_string(kBlockMs),
                      "STREAMS", logKey_, laserKey_, lastId, laserId});
      if (stopping()) return Outcome::stopped;
      if (!r) return Outcome::lost;
      if (r->type == REDIS_REPLY_NIL) continue;
      if (r->type != REDIS_REPLY_ARRAY) return failure(c, r, "XREAD");
      for (size_t s = 0; s < r->elements; ++s) {
        const redisReply* stream = r->element[s];
        if (!stream || stream->type != REDIS_REPLY_ARRAY || stream->elements != 2) continue;
        const bool laser = str(stream->element[0]) == laserKey_;
        const redisReply* entries = stream->element[1];
        if (!entries || entries->type != REDIS_REPLY_ARRAY) continue;
        for (size_t i = 0; i < entries->elements; ++i) {
          Entry e = Entry::from(entries->element[i]);
          if (e.id.empty()) continue;
          (laser ? laserId : lastId) = e.id;
          if (e.conn == connId_) continue;
          if (laser) {
            poster_->command("laserPen", e.data, false);
          } else if (deliverLive(e) == Outcome::closed) {
            return Outcome::closed;
          }
        }
      }
    }
  }

  Outcome deliverLive(const Entry& e) {
    if (e.kind == "action") {
      poster_->command("syncActionData", e.data, false);
    } else if (e.kind == "status") {
      poster_->command("updateWbStatus", e.data, false);
    } else if (e.kind == "canvas") {
      poster_->command("updateCanvasSize", e.data, false);
    } else if (e.kind == "screen") {
      poster_->command("changeScreenSource", "", false);
    } else if (e.kind == "join") {
      bool participant = false;
      noteJoin(e, participant);
      if (participant && info_.isOwner()) poster_->integer(DORVAK_EVENT_MEMBER_JOINED);
    } else if (e.kind == "close" && fromOwner(e)) {
      poster_->closed();
      return Outcome::closed;
    }
    return Outcome::ok;
  }

  // Only the session's owner closes it for everybody.
  bool fromOwner(const Entry& e) const { return e.user == info_.ownerQxNumber; }

  void noteJoin(const Entry& e, bool& participantJoined) {
    if (e.role == "1") participantJoined = true;
    const long version = std::strtol(e.version.c_str(), nullptr, 10);
    if (version <= 0 || info_.clientVersion <= 0) return;
    if (version < info_.clientVersion && !toldOlderPeer_) {
      toldOlderPeer_ = true;
      poster_->integer(DORVAK_EVENT_PEER_OLDER);
    }
    if (e.role == "0" && version > info_.clientVersion && !toldNewerOwner_) {
      toldNewerOwner_ = true;
      poster_->integer(DORVAK_EVENT_OWNER_NEWER);
    }
  }

  // ---- writing

  void enqueue(std::string kind, std::string data) {
    std::lock_guard lock(mutex_);
    if (stopping_ || leaving_) return;
    outbox_.push_back({std::move(kind), std::move(data)});
    outboxReady_.notify_one();
  }

  std::vector<std::string> xadd(const Outgoing& o) const {
    std::vector<std::string> args{"XADD"};
    if (o.kind == "laser") {
      args.insert(args.end(), {laserKey_, "MAXLEN", "~", std::to_string(kLaserMaxLen)});
    } else {
      args.push_back(logKey_);
    }
    args.insert(args.end(), {"*", "k", o.kind, "u", info_.qxNumber, "c", connId_, "d", o.data});
    return args;
  }

  void requeue(std::deque<Outgoing>& batch, size_t from) {
    std::lock_guard lock(mutex_);
    for (size_t i = batch.size(); i-- > from;)
      if (batch[i].kind != "laser") outbox_.push_front(std::move(batch[i]));
  }

  void runWriter() {
    redisContext* c = nullptr;
    int failures = 0;
    std::unique_lock lock(mutex_);
    while (true) {
      outboxReady_.wait(lock, [&] { return stopping_ || !outbox_.empty(); });
      if (outbox_.empty()) break;
      std::deque<Outgoing> batch;
      batch.swap(outbox_);
      const bool lastRound = stopping_;
      lock.unlock();
      if (!c) {
        Outcome outcome;
        std::string why;
        c = connectLink('w', &outcome, &why);
        if (!c) {
          logLine("cannot send to the session: " + why);
          if (outcome == Outcome::refused) poster_->integer(DORVAK_EVENT_FAILED);
          if (outcome != Outcome::refused && !lastRound) requeue(batch, 0);
          lock.lock();
          wake_.wait_for(lock, backOff(++failures), [&] { return stopping_; });
          continue;
        }
      }
      failures = 0;
      for (const auto& o : batch) {
        const auto args = xadd(o);
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const auto& a : args) {
          argv.push_back(a.data());
          lengths.push_back(a.size());
        }
        redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
      }
      bool refused = false;
      for (size_t i = 0; i < batch.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(c, &raw) != REDIS_OK) {
          logLine(std::string("lost the session link while sending: ") + c->errstr);
          redisFree(c);
          c = nullptr;
          if (!lastRound) requeue(batch, i);
          break;
        }
        Reply r(static_cast<redisReply*>(raw));
        if (r->type == REDIS_REPLY_ERROR) {
          logLine("XADD refused: " + str(r.get()));
          refused = true;
        }
      }
      if (refused) poster_->integer(DORVAK_EVENT_FAILED);
      lock.lock();
    }
    lock.unlock();
    redisFree(c);
  }

  void stopThreads() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (readerCtx_) ::shutdown(readerCtx_->fd, SHUT_RDWR);
      wake_.notify_all();
      outboxReady_.notify_all();
    }
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
  }

  const MemberInfo info_;
  const RedisUrl url_;
  const std::shared_ptr<PortPoster> poster_;
  const std::string connId_;
  const std::string logKey_;
  const std::string laserKey_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable outboxReady_;
  bool stopping_ = false;
  bool leaving_ = false;
  bool nudged_ = false;
  std::deque<Outgoing> outbox_;
  redisContext* readerCtx_ = nullptr;  // set while the reader holds a link

  // Reader thread only.
  bool toldOlderPeer_ = false;
  bool toldNewerOwner_ = false;

  std::thread reader_;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<Backend> makeRedisBackend(const MemberInfo& info, const RedisUrl& url,
                                          std::shared_ptr<PortPoster> poster) {
  return std::make_unique<RedisBackend>(info, url, std::move(poster));
}

}  // namespace dorvak
