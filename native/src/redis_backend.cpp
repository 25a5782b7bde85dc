#include "redis_backend.h"

#include <hiredis/hiredis.h>
#include <pthread.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "author_check.h"
#include "log.h"
#include "redis_cluster.h"
#include "redis_link.h"
#include "shared_reader.h"
#include "shared_writer.h"
#include "text_store.h"

namespace dorvak {

namespace {

using namespace std::chrono_literals;

constexpr int kBatch = 500;
constexpr int kBlockMs = 5000;
constexpr int kAttemptsBeforeFailed = 4;
constexpr int kMaxRedirects = 5;
constexpr std::chrono::milliseconds kTryAgainDelay{100};
// Tells the board where one of its own actions stands in the log: its text, as the board sent it.
constexpr const char* kOwnActionStored = "ownActionStored";
// Tells the board that its own screen change is stored: what the log held before it is gone.
constexpr const char* kOwnScreenStored = "ownScreenStored";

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

// What a stretch of the session's log holds for the board.
struct Gathered {
  // The others' actions, in the store: a whole history's worth is held once.
  std::vector<const char*> actions;
  TextStore store;
  // The member's own actions among them: each after that many of the others'.
  std::vector<std::pair<size_t, std::string>> ownActions;
  // The member's own actions stored before a screen change in the stretch: in the log, but on a
  // page that started over since.
  std::vector<std::string> ownBeforeScreen;
  std::optional<std::string> status;
  std::optional<std::string> canvas;
  // Another member's screen change: the actions are those from the last one on.
  bool screenChanged = false;
  // The member's own screen changes; after the last one only when it is the last of all.
  size_t ownScreens = 0;
  bool lastScreenOwn = false;
  bool participantJoined = false;
  bool closed = false;

  void dropOwnActions() {
    for (auto& own : ownActions) ownBeforeScreen.push_back(std::move(own.second));
    ownActions.clear();
  }
};

class RedisBackend : public Backend {
 public:
  RedisBackend(const MemberInfo& info, const RedisUrl& url, std::shared_ptr<PortPoster> poster)
      : info_(info),
        url_(url),
        poster_(std::move(poster)),
        connId_(randomId()),
        prefix_("wb:{" + info.sessionId + "}:"),
        logKey_(prefix_ + "log"),
        laserKey_(prefix_ + "laser"),
        slot_(keySlot(logKey_)),
        node_{url.host, url.port},
        out_(std::make_shared<WriterMember>(
            WriterMember::Keys{logKey_, laserKey_, proofKeyOf(prefix_, info.qxNumber),
                               proofKeyOf(prefix_, info.qxNumber) + ":seq", connId_,
                               proofKeyOf(prefix_, info.qxNumber, true),
                               inboxKeyOf(prefix_, info.qxNumber),
                               inboxKeyOf(prefix_, info.qxNumber, true)},
            node_, [this] { appendRefused(); }, [this](const RedisNode& moved) { moveTo(moved); })),
        writer_(SharedWriter::forUrl(url)) {}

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
  }

  // What the board sends may wait a little while Redis falls behind; laser moves never do.
  void send(EntryKind kind, std::string data) override {
    enqueue(kindName(kind), std::move(data), {}, kind != EntryKind::laser);
  }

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
    // Sends queue without waiting until the link is live again.
    writer_->setLinked(out_, false);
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
  OwnLink ownLink() const { return {info_.qxNumber, connId_}; }

  // ---- links

  RedisNode node() {
    std::lock_guard lock(mutex_);
    return node_;
  }

  void moveTo(const RedisNode& node) {
    std::lock_guard lock(mutex_);
    node_ = node;
  }

  // Redis refuses this member's appends for good (the writer has said why): its link goes down
  // as a refused sign-in does, and comes up again only when the board asks.
  void appendRefused() {
    std::lock_guard lock(mutex_);
    refusedAppend_ = true;
    if (readerCtx_) ::shutdown(readerCtx_->fd, SHUT_RDWR);
    wake_.notify_all();
  }

  // Whether an append was refused since the link last went up.
  bool takeRefusedAppend() {
    std::lock_guard lock(mutex_);
    return std::exchange(refusedAppend_, false);
  }

  // A link to one node, signed in; nothing when it cannot be had.
  Link openNode(const RedisNode& node, char role, Outcome* outcome, std::string* why) {
    return openRedisNode(node, url_, clientName(info_.qxNumber, role), ioSecondsOf(role), outcome,
                         why);
  }

  // The reader waits in XREAD BLOCK; its socket gives up only well after that.
  static int ioSecondsOf(char role) { return role == 'r' ? kBlockMs / 1000 * 3 : 10; }

  // A link to the node that serves the session's slot: one Redis, or the cluster's master for
  // the slot (asked of whichever node answers; a redirection later moves the link).
  Link connectLink(char role, Outcome* outcome, std::string* why, bool* single = nullptr) {
    RedisNode target = node();
    Link c = openSlotOwner(&target, slot_, url_, clientName(info_.qxNumber, role),
                           ioSecondsOf(role), outcome, why, single);
    // A node that went away: the URL's node tells where the slot went.
    moveTo(c ? target : RedisNode{url_.host, url_.port});
    return c;
  }

  // A command that follows the cluster: ASK runs it once on the node named, MOVED moves the
  // session's link there and answers the redirection (the caller starts over on a new link).
  Reply run(redisContext* c, const std::vector<std::string>& args) {
    Reply r = command(c, args);
    for (int hop = 0; r && hop < kMaxRedirects; ++hop) {
      const auto redirect = redirectOf(r.get());
      if (!redirect) return r;
      if (!redirect->ask) {
        moveTo(redirect->node);
        return r;
      }
      Outcome outcome;
      std::string why;
      Link asked = openNode(redirect->node, 'a', &outcome, &why);
      if (!asked) return nullptr;
      Reply asking = command(asked.get(), {"ASKING"});
      if (!asking) return nullptr;
      r = command(asked.get(), args);
    }
    return r;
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

  // A nudge since the attempt that was refused counts: the board may have said so while the
  // refusal was being reported.
  bool waitForNudge() {
    std::unique_lock lock(mutex_);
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
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        nudged_ = false;
      }
      poster_->integer(DORVAK_EVENT_CONNECTING);
      Outcome outcome;
      std::string why;
      bool single = false;
      Link c = connectLink('r', &outcome, &why, &single);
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
        if (stopping_) return;
        readerCtx_ = c.get();
        nudged_ = false;
        // Up again, the writer sends what waits once more: a refusal now is a new one.
        refusedAppend_ = false;
      }
      failures = 0;
      // Up until it is lost: meanwhile a send may be held back while Redis lags behind.
      writer_->setLinked(out_, true);
      poster_->integer(DORVAK_EVENT_CONNECTED);
      std::string laserId;
      outcome = joined ? catchUp(c.get(), lastId, laserId) : join(c.get(), lastId, laserId);
      if (outcome == Outcome::ok) {
        joined = true;
        outcome = readShared(c.get(), lastId, laserId, !single);
        // The session's slot moved: this link follows the redirections until it is cut.
        if (outcome == Outcome::moved) outcome = readLive(c.get(), lastId, laserId);
      }
      // Down: sends queue without waiting until it is up again.
      writer_->setLinked(out_, false);
      {
        std::lock_guard lock(mutex_);
        readerCtx_ = nullptr;
      }
      c.reset();
      if (outcome == Outcome::closed || stopping()) return;
      if (takeRefusedAppend()) outcome = Outcome::refused;
      if (outcome == Outcome::refused) {
        poster_->integer(DORVAK_EVENT_FAILED);
        if (!waitForNudge()) return;
      } else {
        poster_->integer(DORVAK_EVENT_DISCONNECTED);
        if (!pause(backOff(0))) return;
      }
    }
  }

  Outcome failure(const Reply& r, const char* what) {
    if (!r) return stopping() ? Outcome::stopped : Outcome::lost;
    if (redirectOf(r.get()) || isTransient(r.get())) return Outcome::lost;
    logLine(std::string(what) + " refused: " + str(r.get()));
    return Outcome::refused;
  }

  // Whether the session is relayed, from a key that only the administrator writes: then this
  // member's entries go to its own inboxes, and the relay moves them into the log.
  Outcome learnRoute(redisContext* c) {
    Reply r = run(c, {"EXISTS", relayKeyOf(prefix_)});
    if (!r || redirectOf(r.get()) || isTransient(r.get())) return failure(r, "EXISTS");
    writer_->setRelayed(out_, r->type == REDIS_REPLY_INTEGER && r->integer > 0);
    return Outcome::ok;
  }

  Outcome join(redisContext* c, std::string& lastId, std::string& laserId) {
    if (auto o = learnRoute(c); o != Outcome::ok) return o;
    poster_->integer(DORVAK_EVENT_FETCHING_HISTORY);
    Gathered history;
    std::string id = lastId;
    if (auto o = gather(c, "-", id, history); o != Outcome::ok) return o;
    if (auto o = latestLaserId(c, laserId); o != Outcome::ok) return o;
    enqueue("join", "",
            {"r", std::to_string(info_.role), "v", std::to_string(info_.clientVersion)});
    lastId = id;
    tellOwnScreens(history);
    poster_->history(history.actions, history.status, 0);
    // The board has what it needs of them now.
    history.actions = {};
    history.store.clear();
    // The joiner draws the history at the session's canvas size, as the others do.
    if (history.canvas) poster_->command("updateCanvasSize", *history.canvas, false);
    poster_->integer(DORVAK_EVENT_DATA_DEALT);
    if (history.participantJoined && info_.isOwner()) poster_->integer(DORVAK_EVENT_MEMBER_JOINED);
    return Outcome::ok;
  }

  // What the others sent while this member was away.
  Outcome catchUp(redisContext* c, std::string& lastId, std::string& laserId) {
    if (auto o = learnRoute(c); o != Outcome::ok) return o;
    Gathered missed;
    std::string id = lastId;
    if (auto o = gather(c, "(" + lastId, id, missed); o != Outcome::ok) return o;
    if (auto o = latestLaserId(c, laserId); o != Outcome::ok) return o;
    lastId = id;
    tellStoredBeforeScreens(missed);
    tellOwnScreens(missed);
    // Past another's screen change the page starts over: a whole history from there, not an
    // increment. The board did so itself at its own, so what followed that comes as an increment.
    if (missed.screenChanged && !missed.lastScreenOwn)
      postWholeHistory(missed);
    else
      postIncrement(missed);
    if (missed.canvas) poster_->command("updateCanvasSize", *missed.canvas, false);
    if (missed.participantJoined && info_.isOwner()) poster_->integer(DORVAK_EVENT_MEMBER_JOINED);
    if (missed.closed) {
      poster_->closed();
      return Outcome::closed;
    }
    return Outcome::ok;
  }

  // The board still waits for these: they are stored, and gone with the page like the others'
  // before the change, so it must not draw them again on the page that follows.
  void tellStoredBeforeScreens(const Gathered& g) {
    for (const auto& text : g.ownBeforeScreen) poster_->command(kOwnActionStored, text, false);
  }

  // The board started its page over when it changed the screen itself; from these on it takes
  // what the log holds after them again.
  void tellOwnScreens(const Gathered& g) {
    for (size_t i = 0; i < g.ownScreens; ++i) poster_->command(kOwnScreenStored, "", false);
  }

  // The page from another's screen change on, with the member's own actions stored since in
  // their places: the board builds its page anew from it, and hears first which of its own
  // actions it holds.
  void postWholeHistory(const Gathered& missed) {
    std::vector<const char*> actions;
    actions.reserve(missed.actions.size() + missed.ownActions.size());
    size_t from = 0;
    for (const auto& [before, text] : missed.ownActions) {
      actions.insert(actions.end(), missed.actions.begin() + static_cast<std::ptrdiff_t>(from),
                     missed.actions.begin() + static_cast<std::ptrdiff_t>(before));
      from = before;
      actions.push_back(text.c_str());
      poster_->command(kOwnActionStored, text, false);
    }
    actions.insert(actions.end(), missed.actions.begin() + static_cast<std::ptrdiff_t>(from),
                   missed.actions.end());
    poster_->history(actions, missed.status, 0);
  }

  // The increment in log order: the member's own actions stored meanwhile go between the parts
  // of the others' that they fall between. The status goes with the first part posted, and an
  // increment of nothing is posted all the same.
  void postIncrement(const Gathered& missed) {
    std::optional<std::string> status = missed.status;
    bool posted = false;
    size_t from = 0;
    const auto postPart = [&](size_t to) {
      if (to <= from) return;
      poster_->history(
          std::vector<const char*>(missed.actions.begin() + static_cast<std::ptrdiff_t>(from),
                                   missed.actions.begin() + static_cast<std::ptrdiff_t>(to)),
          status, 1);
      status.reset();
      posted = true;
      from = to;
    };
    for (const auto& [before, text] : missed.ownActions) {
      postPart(before);
      poster_->command(kOwnActionStored, text, false);
    }
    postPart(missed.actions.size());
    if (!posted) poster_->history(std::vector<const char*>{}, status, 1);
  }

  // Keeps the entries whose writer Redis vouches for (see session_functions.lua) and that are not
  // this link's own. An entry without its proof was written past the functions, by whoever could
  // write the stream: nobody's, so no board applies it, live or loading the history.
  Outcome vouched(redisContext* c, std::vector<Entry>& entries, bool laser = false) {
    const std::vector<ProofRead> reads = proofReads(entries, laser);
    // One round trip for all writers; a redirected read is asked again once the rest is in.
    for (const auto& read : reads) appendArgv(c, read.second);
    std::vector<Reply> replies;
    for (size_t i = 0; i < reads.size(); ++i) {
      replies.push_back(nextReply(c));
      if (!replies.back()) return failure(nullptr, "XREVRANGE");
    }
    Proven proven;
    for (size_t i = 0; i < reads.size(); ++i) {
      Reply& r = replies[i];
      if (redirectOf(r.get())) r = run(c, reads[i].second);
      if (!addProofs(reads[i].first, r.get(), proven)) return failure(r, "XREVRANGE");
    }
    keepProven(entries, proven);
    return Outcome::ok;
  }

  // Drops the link's own entries but its actions and screen changes (skipped unread: one that
  // only claims to be is nobody's, so none applies it) and answers the proof reads the rest
  // need, one per writer.
  std::vector<ProofRead> proofReads(std::vector<Entry>& entries, bool laser = false) const {
    const OwnLink own = ownLink();
    std::erase_if(entries, [&](const Entry& e) { return e.isOf(own) && !placesOwn(e); });
    return proofReadsOf(entries, prefix_, laser);
  }

  Outcome gather(redisContext* c, std::string from, std::string& lastId, Gathered& out) {
    while (true) {
      Reply r = run(c, {"XRANGE", logKey_, from, "+", "COUNT", std::to_string(kBatch)});
      if (!r || r->type != REDIS_REPLY_ARRAY) return failure(r, "XRANGE");
      const OwnLink own = ownLink();
      std::vector<Entry> entries = entriesOf(r.get(), &own);
      const size_t read = entries.size();
      if (!entries.empty()) lastId = entries.back().id;
      if (auto o = vouched(c, entries); o != Outcome::ok) return o;
      for (auto& e : entries) {
        if (e.kind == "action" && e.isOf(own)) {
          out.ownActions.emplace_back(out.actions.size(), std::move(e.data));
        } else if (e.kind == "action") {
          out.actions.push_back(out.store.add(e.data));
        } else if (e.kind == "status") {
          out.status = std::move(e.data);
        } else if (e.kind == "canvas") {
          out.canvas = std::move(e.data);
        } else if (e.kind == "screen" && e.isOf(own)) {
          // The board started over when it sent it; the status it had stays, as on the others.
          out.actions.clear();
          out.store.clear();
          out.dropOwnActions();
          ++out.ownScreens;
          out.lastScreenOwn = true;
        } else if (e.kind == "screen") {
          // Every page starts over here; what follows is all a joiner needs.
          out.actions.clear();
          out.store.clear();
          out.dropOwnActions();
          out.status.reset();
          out.screenChanged = true;
          out.lastScreenOwn = false;
        } else if (e.kind == "join") {
          noteJoin(e, out.participantJoined);
        } else if (e.kind == "close" && fromOwner(e)) {
          out.closed = true;
        }
      }
      if (read < static_cast<size_t>(kBatch)) return Outcome::ok;
      from = "(" + lastId;
    }
  }

  Outcome latestLaserId(redisContext* c, std::string& laserId) {
    Reply r = run(c, {"XREVRANGE", laserKey_, "+", "-", "COUNT", "1"});
    if (!r || r->type != REDIS_REPLY_ARRAY) return failure(r, "XREVRANGE");
    laserId = r->elements > 0 ? Entry::from(r->element[0]).id : "0-0";
    if (laserId.empty()) laserId = "0-0";
    return Outcome::ok;
  }

  // The process's members on one node share its readers (see SharedReader); this member's own
  // link stays open and idle, and its loss, or the reader's, starts the member over.
  Outcome readShared(redisContext* c, std::string& lastId, std::string& laserId, bool cluster) {
    const std::shared_ptr<SharedReader> reader =
        SharedReader::forSession(node(), url_, info_.sessionId, cluster);
    auto sub = std::make_shared<ReaderSubscription>(prefix_, c->fd, mutex_, wake_, lastId, laserId);
    reader->subscribe(sub);
    const Outcome outcome = deliverShared(*sub, lastId, laserId);
    reader->unsubscribe(sub.get());
    return outcome;
  }

  Outcome deliverShared(ReaderSubscription& sub, std::string& lastId, std::string& laserId) {
    const OwnLink own = ownLink();
    StreamId logAt = StreamId::of(lastId), laserAt = StreamId::of(laserId);
    while (true) {
      std::deque<ReadBatch> batches;
      Outcome ended;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock,
                   [&] { return stopping_ || !sub.inbox.empty() || sub.ended != Outcome::ok; });
        if (stopping_) return Outcome::stopped;
        batches.swap(sub.inbox);
        ended = sub.ended;
      }
      for (const ReadBatch& batch : batches) {
        StreamId& at = batch.laser ? laserAt : logAt;
        for (const Entry& e : *batch.entries) {
          // A stretch read again for a member who joined behind this one.
          if (StreamId::of(e.id) <= at) continue;
          if (e.isOf(own)) {
            if (!batch.laser) deliverOwn(e);
            continue;
          }
          if (batch.laser)
            poster_->command("laserPen", e.data, false);
          else if (!namesItsWriter(e))
            continue;
          else if (deliverLive(e) == Outcome::closed)
            return Outcome::closed;
        }
        // Past the entries only once they are dealt with: a lost link reads them again.
        const StreamId last = StreamId::of(batch.lastRead);
        if (last <= at) continue;
        at = last;
        (batch.laser ? laserId : lastId) = batch.lastRead;
      }
      if (ended != Outcome::ok) return ended;
    }
  }

  // Each round sends the proof reads of the entries last read together with the next read, so
  // a reader costs Redis one exchange per wake, not two; the proofs answer at once, and the
  // entries are delivered before the read blocks.
  Outcome readLive(redisContext* c, std::string& lastId, std::string& laserId) {
    std::vector<Entry> pending;     // read, waiting for their proofs
    std::string readFrom = lastId;  // past the pending entries
    while (true) {
      const std::vector<std::string> read = liveRead(readFrom, laserId);
      const std::vector<ProofRead> reads = proofReads(pending);
      for (const auto& proof : reads) appendArgv(c, proof.second);
      appendArgv(c, read);
      Proven proven;
      bool answered = true;
      for (const auto& proof : reads) {
        const Reply r = nextReply(c);
        if (!r) return stopping() ? Outcome::stopped : Outcome::lost;
        answered = addProofs(proof.first, r.get(), proven) && answered;
      }
      if (answered) {
        keepProven(pending, proven);
        if (deliverAll(pending) == Outcome::closed) return Outcome::closed;
        // Past the entries only once they are dealt with: a lost link reads them again.
        lastId = readFrom;
      }
      Reply r = nextReply(c);
      if (stopping()) return Outcome::stopped;
      if (!answered) {
        // Mid-move or refused: the read's answer is dropped (read again from the same place),
        // and the proofs are asked one by one, following redirections.
        if (!r) return Outcome::lost;
        if (auto o = vouched(c, pending); o != Outcome::ok) return o;
        if (deliverAll(pending) == Outcome::closed) return Outcome::closed;
        lastId = readFrom;
        continue;
      }
      if (r && redirectOf(r.get())) r = run(c, read);
      if (!r) return Outcome::lost;
      if (r->type == REDIS_REPLY_NIL) continue;
      // Mid-move the new node serves the two streams only once both are there: the link is
      // sound, so it asks again rather than dropping it and telling the board it is cut off.
      if (str(r.get()).starts_with("TRYAGAIN")) {
        if (!pause(kTryAgainDelay)) return Outcome::stopped;
        continue;
      }
      if (r->type != REDIS_REPLY_ARRAY) return failure(r, "XREAD");
      for (size_t s = 0; s < r->elements; ++s) {
        const redisReply* stream = r->element[s];
        if (!stream || stream->type != REDIS_REPLY_ARRAY || stream->elements != 2) continue;
        const OwnLink own = ownLink();
        std::vector<Entry> entries = entriesOf(stream->element[1], &own);
        if (entries.empty()) continue;
        if (str(stream->element[0]) == laserKey_) {
          const std::string last = entries.back().id;
          // A laser move shows only as its writer's: vouched for as the log's entries are.
          if (auto o = vouched(c, entries, true); o != Outcome::ok) return o;
          laserId = last;
          for (const auto& e : entries) poster_->command("laserPen", e.data, false);
          continue;
        }
        readFrom = entries.back().id;
        pending = std::move(entries);
      }
    }
  }

  std::vector<std::string> liveRead(const std::string& from, const std::string& laserFrom) const {
    return {"XREAD",
            "COUNT",
            std::to_string(kBatch),
            "BLOCK",
            std::to_string(kBlockMs),
            "STREAMS",
            logKey_,
            laserKey_,
            from,
            laserFrom};
  }

  Outcome deliverAll(std::vector<Entry>& entries) {
    for (const auto& e : entries)
      if (deliverLive(e) == Outcome::closed) return Outcome::closed;
    entries.clear();
    return Outcome::ok;
  }

  // The member's own entries whose place in the log its board learns.
  static bool placesOwn(const Entry& e) { return e.kind == "action" || e.kind == "screen"; }

  void deliverOwn(const Entry& e) {
    if (e.kind == "action") poster_->command(kOwnActionStored, e.data, false);
    if (e.kind == "screen") poster_->command(kOwnScreenStored, "", false);
  }

  Outcome deliverLive(const Entry& e) {
    if (e.isOf(ownLink())) {
      deliverOwn(e);
      return Outcome::ok;
    }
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

  // Only the session's owner closes it for everybody; the writer is vouched for.
  bool fromOwner(const Entry& e) const { return e.user == info_.ownerQxNumber; }

  void noteJoin(const Entry& e, bool& participantJoined) {
    const bool owner = fromOwner(e);
    if (!owner) participantJoined = true;
    const long version = std::strtol(e.version.c_str(), nullptr, 10);
    if (version <= 0 || info_.clientVersion <= 0) return;
    if (version < info_.clientVersion && !toldOlderPeer_) {
      toldOlderPeer_ = true;
      poster_->integer(DORVAK_EVENT_PEER_OLDER);
    }
    if (owner && version > info_.clientVersion && !toldNewerOwner_) {
      toldNewerOwner_ = true;
      poster_->integer(DORVAK_EVENT_OWNER_NEWER);
    }
  }

  // ---- writing

  void enqueue(std::string kind, std::string data, std::vector<std::string> extra = {},
               bool paced = false) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || leaving_) return;
    }
    std::vector<std::string> fields{"k", kind,    "u", info_.qxNumber,
                                    "c", connId_, "d", std::move(data)};
    fields.insert(fields.end(), extra.begin(), extra.end());
    writer_->send(out_, std::move(fields), kind == "laser", paced);
  }

  void stopThreads() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (readerCtx_) ::shutdown(readerCtx_->fd, SHUT_RDWR);
      wake_.notify_all();
    }
    if (reader_.joinable()) reader_.join();
    // What is still queued goes out once more.
    writer_->remove(out_);
  }

  const MemberInfo info_;
  const RedisUrl url_;
  const std::shared_ptr<PortPoster> poster_;
  const std::string connId_;
  const std::string prefix_;
  const std::string logKey_;
  const std::string laserKey_;
  const uint16_t slot_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool leaving_ = false;
  bool nudged_ = false;
  bool refusedAppend_ = false;
  RedisNode node_;                     // the node that serves the session's slot, as last heard
  redisContext* readerCtx_ = nullptr;  // set while the reader holds a link

  // Reader thread only.
  bool toldOlderPeer_ = false;
  bool toldNewerOwner_ = false;

  const std::shared_ptr<WriterMember> out_;
  const std::shared_ptr<SharedWriter> writer_;
  std::thread reader_;
};

}  // namespace

std::unique_ptr<Backend> makeRedisBackend(const MemberInfo& info, const RedisUrl& url,
                                          std::shared_ptr<PortPoster> poster) {
  return std::make_unique<RedisBackend>(info, url, std::move(poster));
}

}  // namespace dorvak
