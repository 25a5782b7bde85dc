#include "ui/f_white_board_inbox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "mars/json_parse_job.h"
#include "model/json_limits.h"
#include "model/log.h"
#include "page/f_page_manager.h"
#include "painter/f_white_board_painter.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_state.h"
#include "utils/after_due_timers.h"
#include "utils/freed_memory.h"
#include "utils/thread_priority.h"

namespace {

// Texts of a history parsed by one worker task.
constexpr size_t kReplayChunkBytes = 256 * 1024;
// As the page's recording workers: the parse of a history yields to the UI thread.
constexpr int kHistoryParseYield = 10;
// Half a frame: the rest of it is left for painting and input.
constexpr long long kReplaySliceNs = 8'000'000;

// A history item that only puts a graphic on top of its page: a drawing action.
bool onlyDraws(const Json& message) {
  static const std::set<int> kDrawing{0, 14, 15, 17, 19, 21, 22, 24, 63, 64, 65, 67};
  const auto a = message.find("a");
  if (a == message.end() || !a->is_object()) return true;  // skipped
  const auto type = a->find("type");
  return type != a->end() && type->is_number_integer() && kDrawing.count(type->get<int>());
}

bool isFullHistory(const MarsPortMessage& m) {
  return m.kind == MarsPortMessage::Kind::bytes && m.record.error.isEmpty() &&
         m.record.fetchType == 0;
}

}  // namespace

FWhiteBoardInbox::FWhiteBoardInbox(FWhiteBoardStatusState& state, FWhiteBoardStatusMars& session)
    : s_(state), session_(session) {}

const Json& FWhiteBoardInbox::objectIn(const std::optional<Json>& parsed) {
  static const Json empty = Json::object();
  if (!parsed || !parsed->is_object()) {
    qDebug().noquote() << QStringLiteral("Error parsing update content: not a JSON object");
    return empty;
  }
  return *parsed;
}

Json FWhiteBoardInbox::objectOf(const std::string& text) {
  if (text.empty()) return Json::object();
  return objectIn(parseBoundedJson(text));
}

void FWhiteBoardInbox::logUnreadableSyncContent(const std::string& text) {
  qDebug().noquote() << QStringLiteral("Error parsing sync content \"") + logExcerpt(text) +
                            QStringLiteral("\": not a JSON object");
}

bool FWhiteBoardInbox::isJsonCommand(const std::string& command) {
  return command == "syncActionData" || command == "updateWbStatus" ||
         command == "updateCanvasSize";
}

// ---- receive port -------------------------------------------------------------------------------

void FWhiteBoardInbox::deliver(MarsPortMessage m) {
  qCDebug(wbVerbose).noquote() << QStringLiteral("Received raw message type: ") + m.kindName();
  std::shared_ptr<FJsonParseJob> parsed = parseAhead(m);
  if (!parsed && !historyReplay_ && waiting_.empty()) {
    FPortEntry now{std::move(m), nullptr};
    session_.dispatch(now);
    return;
  }
  waiting_.push_back({std::move(m), std::move(parsed)});
  schedulePump();
}

std::shared_ptr<FJsonParseJob> FWhiteBoardInbox::parseAhead(MarsPortMessage& m) {
  if (m.kind == MarsPortMessage::Kind::commandList) {
    if (!isJsonCommand(m.command) || m.content.size() < kWorkerParseBytes) return nullptr;
    return parseOnWorker({std::move(m.content)});
  }
  if (m.kind != MarsPortMessage::Kind::bytes || !m.record.error.isEmpty() || isFullHistory(m))
    return nullptr;
  // An increment: its status and texts.
  size_t bytes = m.record.update.value_or("").size();
  for (const auto& text : m.record.syncContents) bytes += text.size();
  if (bytes < kWorkerParseBytes) return nullptr;
  return parseOnWorker(std::move(m.record.syncContents));
}

std::shared_ptr<FJsonParseJob> FWhiteBoardInbox::parseOnWorker(std::vector<std::string> texts) {
  return FJsonParseJob::start(std::move(texts), pumpSoon(weak_from_this()));
}

std::function<void()> FWhiteBoardInbox::pumpSoon(std::weak_ptr<FWhiteBoardInbox> inbox) {
  return [inbox = std::move(inbox)] {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [inbox] {
          if (const auto in = inbox.lock()) in->schedulePump();
        },
        Qt::QueuedConnection);
  };
}

namespace {

// Parses a history's chunks on half the cores: the rest is left to the UI thread and the
// painter's workers.
QThreadPool* historyParsePool() {
  // The application owns it: it ends before what its chunks' ends call on.
  static QThreadPool* const pool = [] {
    auto* p = new QThreadPool(QCoreApplication::instance());
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    return p;
  }();
  return pool;
}

}  // namespace

template <typename Texts>
FReplayChunk FWhiteBoardInbox::startChunk(std::weak_ptr<FWhiteBoardInbox> inbox,
                                          const FSimpleLoader4Remote::HistoryPreparer& preparer,
                                          Texts texts) {
  // Each message's samples are read where it was parsed: the UI thread only inserts.
  auto prepared = std::make_shared<std::vector<std::unique_ptr<FGraphicPrepared>>>(texts.size());
  auto prepare = [prepared, preparer](size_t i, Json& message) {
    // A history is parsed on many cores at once, as the page's recording is.
    yieldThisThreadToUi(kHistoryParseYield);
    (*prepared)[i] = preparer(message);
  };
  auto job = std::make_shared<FJsonParseJob>(std::move(texts), std::move(prepare));
  FJsonParseJob::start(job, pumpSoon(std::move(inbox)), historyParsePool());
  return {std::move(job), std::move(prepared)};
}

namespace {

// Cuts the texts into chunks of about kReplayChunkBytes, in order.
template <typename Text, typename OnChunk>
void forEachChunk(std::vector<Text>& texts, OnChunk onChunk) {
  std::vector<Text> chunk;
  size_t bytes = 0;
  for (auto& text : texts) {
    bytes += text.size();
    chunk.push_back(std::move(text));
    if (bytes < kReplayChunkBytes) continue;
    onChunk(std::move(chunk));
    chunk.clear();
    bytes = 0;
  }
  if (!chunk.empty()) onChunk(std::move(chunk));
}

}  // namespace

void FHistoryChunks::waitUntilRead() {
  for (auto& job : reading) job->wait();
  reading.clear();
  if (onRead) onRead();
}

MarsHistoryReader FWhiteBoardInbox::historyReader() {
  // Made here, on the thread of the application that owns it, not on the library's.
  historyParsePool();
  return [inbox = weak_from_this(), preparer = session_.loader().historyPreparer()](
             std::vector<std::string_view> texts) -> std::shared_ptr<MarsHistoryRead> {
    auto read = std::make_shared<FHistoryChunks>();
    read->onRead = pumpSoon(inbox);
    // All at once: what stays of a parsed message once its samples are read out is small, and
    // the library frees its texts as soon as the last chunk is parsed.
    forEachChunk(texts, [&](std::vector<std::string_view> chunk) {
      read->chunks.push_back(startChunk(inbox, preparer, std::move(chunk)));
      read->reading.push_back(read->chunks.back().job);
    });
    return read;
  };
}

void FWhiteBoardInbox::releaseRead(std::shared_ptr<MarsHistoryRead> read) {
  const auto chunks = std::dynamic_pointer_cast<FHistoryChunks>(read);
  if (!chunks) return;
  for (auto& chunk : chunks->chunks) FJsonParseJob::release(std::move(chunk.job));
}

void FWhiteBoardInbox::schedulePump(bool afterTimers) {
  if (pumpPosted_) return;
  pumpPosted_ = true;
  // The state is the context: a board destroyed meanwhile applies nothing more.
  if (!afterTimers) {
    QTimer::singleShot(0, &s_, [this] { pump(); });
    return;
  }
  // A slice that used its time lets the timers due meanwhile run first.
  runAfterDueTimers(&s_, [this] { pump(); });
}

void FWhiteBoardInbox::pump() {
  pumpPosted_ = false;
  QElapsedTimer clock;
  clock.start();
  // What a replay held goes on as soon as it ends, up to the next history, as it always did.
  bool heldByReplay = false;
  while (true) {
    const long long left = kReplaySliceNs - clock.nsecsElapsed();
    if (left <= 0 && (historyReplay_ || !heldByReplay)) {
      schedulePump(/*afterTimers=*/true);
      return;
    }
    if (historyReplay_) {
      const Progress progress = replayItems(left);
      if (progress == Progress::waiting) return;  // a worker's end posts the next pump
      if (progress == Progress::outOfTime) {
        schedulePump(/*afterTimers=*/true);
        return;
      }
      endHistoryReplay();
      heldByReplay = true;
      continue;
    }
    if (waiting_.empty()) return;
    if (const auto& job = waiting_.front().parsed; job && !job->isDone()) return;
    FPortEntry entry = std::move(waiting_.front());
    waiting_.pop_front();
    session_.dispatch(entry);
  }
}

void FWhiteBoardInbox::drainPortMessages() {
  while (true) {
    if (historyReplay_) {
      replayItems(0);
      endHistoryReplay();
      continue;
    }
    if (waiting_.empty()) return;
    FPortEntry entry = std::move(waiting_.front());
    waiting_.pop_front();
    if (entry.parsed) entry.parsed->wait();
    session_.dispatch(entry);
  }
}

// ---- full history, in slices --------------------------------------------------------------------

void FWhiteBoardInbox::startHistoryReplay(std::string status, std::vector<std::string> texts,
                                          bool afterReconnect,
                                          std::shared_ptr<MarsHistoryRead> read) {
  auto replay = std::make_shared<FHistoryReplay>();
  replay->afterReconnect = afterReconnect;
  replay->preparer = session_.loader().historyPreparer();
  if (status.size() < kWorkerParseBytes) {
    std::tie(replay->manager, replay->anyPage) = session_.loader().beginHistory(objectOf(status));
  } else {
    replay->status = parseOnWorker({std::move(status)});
  }
  if (const auto chunks = std::dynamic_pointer_cast<FHistoryChunks>(read))
    replay->parsing = std::move(chunks->chunks);
  forEachChunk(
      texts, [&](std::vector<std::string> chunk) { replay->unparsed.push_back(std::move(chunk)); });
  historyReplay_ = replay;
  parseAheadOfReplay(*replay);
  schedulePump();
}

void FWhiteBoardInbox::parseAheadOfReplay(FHistoryReplay& replay) {
  // A few chunks ahead only: parsed JSON takes several times its text's memory, and half the
  // cores are left to the UI thread and the painter's workers.
  const size_t ahead = size_t(std::max(2, QThread::idealThreadCount() / 2));
  while (replay.parsing.size() < ahead && !replay.unparsed.empty()) {
    std::vector<std::string> texts = std::move(replay.unparsed.front());
    replay.unparsed.pop_front();
    replay.parsing.push_back(startChunk(weak_from_this(), replay.preparer, std::move(texts)));
  }
}

FWhiteBoardInbox::Progress FWhiteBoardInbox::replayItems(long long budgetNs) {
  const std::shared_ptr<FHistoryReplay> replay = historyReplay_;
  FHistoryReplay& r = *replay;
  const bool waitForWorkers = budgetNs <= 0;
  if (!r.manager) {
    if (!waitForWorkers && !r.status->isDone()) return Progress::waiting;
    r.status->wait();
    std::tie(r.manager, r.anyPage) =
        session_.loader().beginHistory(objectIn(r.status->values()[0]));
    FJsonParseJob::release(std::move(r.status));
  }
  QElapsedTimer clock;
  clock.start();
  while (!r.parsing.empty()) {
    FJsonParseJob& job = *r.parsing.front().job;
    if (!waitForWorkers && !job.isDone()) return Progress::waiting;
    job.wait();
    auto& prepared = *r.parsing.front().prepared;
    while (r.next < job.values().size()) {
      const size_t i = r.next++;
      const std::optional<Json>& value = job.values()[i];
      if (!value || !value->is_object()) {
        logUnreadableSyncContent(job.texts()[i]);
      } else {
        // Anything but a stroke on top changes what the page's strokes recorded so far show.
        if (!r.prerecordOff && !onlyDraws(*value)) {
          r.prerecordOff = true;
          if (s_.painter()) s_.painter()->dropPrerecord();
        }
        session_.loader().loadHistoryItem(*value, *r.manager, r.anyPage, std::move(prepared[i]));
      }
      if (!waitForWorkers && clock.nsecsElapsed() >= budgetNs) return Progress::outOfTime;
    }
    FJsonParseJob::release(std::move(r.parsing.front().job));
    r.parsing.pop_front();
    r.next = 0;
    parseAheadOfReplay(r);
    // The workers record the strokes in while the rest is replayed.
    if (!r.prerecordOff && s_.painter()) s_.painter()->prerecordPage(r.manager->getActivePage());
  }
  return Progress::done;
}

void FWhiteBoardInbox::finishHistoryReplay() {
  const bool historyWaits = std::any_of(waiting_.begin(), waiting_.end(), [](const FPortEntry& e) {
    return isFullHistory(e.message);
  });
  if (historyReplay_ || historyWaits) drainPortMessages();
}

void FWhiteBoardInbox::endHistoryReplay() {
  const std::shared_ptr<FHistoryReplay> replay = std::move(historyReplay_);
  historyReplay_.reset();
  session_.onHistoryReplayed(replay->manager, replay->afterReconnect);
  FJsonParseJob::returnFreedMemory();
}
