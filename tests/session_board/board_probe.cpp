/*
 * Times a running board from inside its own process. A message handler notes when a join is
 * logged, and a slot on the board's painted frames compares what the page shows with what it
 * showed before, stamping each change with the steady clock. The stamps wait in shown_ and its
 * companion time fields until answer() turns them into text. The handler is a plain function, so
 * it reaches the object through instance_; joinedAt_ is atomic because messages may be logged on
 * other threads.
 */
#include "tests/session_board/board_probe.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdio>

#include "app/my_app.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/json_types.h"
#include "page/f_page.h"
#include "painter/f_white_board_painter.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

int64_t probeSteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Resident bytes of this process.
int64_t probeResidentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  // The second field of statm is the resident set in pages, taken here as 4096 bytes each: 2000
  // pages give 8192000.
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// The most resident bytes this process has held so far.
int64_t probePeakResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmHWM:")) continue;
    // The line reads like "VmHWM:   12345 kB": mid(6) drops the label, trimmed() the padding, and
    // the number before the unit is multiplied by 1024.
    return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
  }
  return 0;
}

}  // namespace

std::atomic<int64_t> BoardProbe::joinedAt_{0};
BoardProbe* BoardProbe::instance_ = nullptr;
QtMessageHandler BoardProbe::next_ = nullptr;

BoardProbe::BoardProbe(MyApp& root) : QObject(&root), root_(root) {
  // Set before the handler goes in, so that a join logged right afterwards already finds the
  // probe.
  instance_ = this;
  next_ = qInstallMessageHandler(&BoardProbe::onMessage);
  connect(root_.board(), &FWhiteboardStatus::framePainted, this, [this] { onFrame(); });
  watch_.start();
}

BoardProbe::~BoardProbe() {
  // The former handler returns before instance_ is cleared; a null next_ brings back Qt's default
  // handler.
  qInstallMessageHandler(next_);
  instance_ = nullptr;
}

// The board logs every host command as it takes it: a join restarts the watch, from the moment
// the board began on it.
void BoardProbe::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("JoinWhiteBoard:"))) {
    joinedAt_ = probeSteadyNs();
    // The join time is stored from whichever thread logs, but the stall watch is restarted only on
    // the application's thread.
    if (instance_ && QThread::currentThread() == QCoreApplication::instance()->thread())
      instance_->watch_.start();
  }
  if (next_) {
    next_(type, context, text);
    return;
  }
  const QString line = qFormatLogMessage(type, context, text);
  std::fprintf(stderr, "%s\n", qPrintable(line));
}

// As a frame is painted: it drew the redraw task that was running (the queue then only waits
// out its pace), so nothing else must wait.
bool BoardProbe::painterIdle() const {
  const FWhiteBoardStatusState& s = root_.board()->state();
  return s.redrawTasks().empty() && s.painter() && s.painter()->queue()->pending().empty() &&
         !s.painter()->isRebuilding();
}

BoardProbe::Shown BoardProbe::shownNow() const {
  // Counting starts at 0 while shown_ starts at -1, so the first settled frame stamps strokesAt_
  // and labelsAt_ even on an empty page.
  Shown now{0, 0, std::nullopt};
  const auto page = root_.board()->state().activePage();
  if (!page || !page->graphicManager) return now;
  for (const auto& g : page->graphicManager->mainList) {
    if (!g->shown || g->layerKind == FGraphic::kLayerDrawing) continue;
    if (g->layerKind == FGraphic::kLayerNameLabel) {
      ++now.labels;
    } else if (g->getType() == FGraphicType::typeSelected) {
      now.selection = g->getBound();
    } else {
      ++now.strokes;
    }
  }
  return now;
}

void BoardProbe::onFrame() {
  const int64_t at = probeSteadyNs();
  if (!painterIdle()) {
    settling_ = true;
    // A drag shown over the old picture while the raise is recorded shows the selection moved.
    const FWhiteBoardStatusState& s = root_.board()->state();
    // Only a frame with a meanwhile layer, no redraw task and an empty queue gets past this test,
    // and then only the selection is taken from it. The counts of strokes and labels wait for a
    // settled frame.
    if (!s.painter() || !s.painter()->meanwhileLayer() || !s.redrawTasks().empty() ||
        !s.painter()->queue()->pending().empty())
      return;
    const auto selection = shownNow().selection;
    if (selection != shown_.selection) selectionAt_ = at;
    shown_.selection = selection;
    return;
  }
  // Only the first settled frame after an unsettled one moves settledAt_: unsettled at 10, settled
  // at 20 and again at 30 leaves 20.
  if (settling_) settledAt_ = at;
  settling_ = false;
  const Shown now = shownNow();
  if (now.strokes != shown_.strokes) strokesAt_ = at;
  if (now.labels != shown_.labels) labelsAt_ = at;
  if (now.selection != shown_.selection) selectionAt_ = at;
  shown_ = now;
}

std::string BoardProbe::settled() const {
  Json out = {{"strokes", shown_.strokes}, {"strokesAt", strokesAt_}, {"labels", shown_.labels},
              {"labelsAt", labelsAt_},     {"selection", nullptr},    {"selectionAt", selectionAt_},
              {"settledAt", settledAt_}};
  if (const auto& r = shown_.selection)
    out["selection"] = {r->x(), r->y(), r->width(), r->height()};
  return out.dump();
}

std::optional<std::string> BoardProbe::answer(const QString& verb) {
  if (verb == QLatin1String("watch")) {
    watch_.start();
    return "ok";
  }
  if (verb == QLatin1String("stall")) return std::to_string(watch_.longestMs());
  if (verb == QLatin1String("joined")) return std::to_string(joinedAt_.load());
  if (verb == QLatin1String("settled")) return settled();
  if (verb == QLatin1String("memory")) {
    const auto m = mallinfo2();
    return Json{{"heap", m.uordblks + m.hblkhd},
                {"rss", probeResidentBytes()},
                {"peak", probePeakResidentBytes()}}
        .dump();
  }
  return std::nullopt;
}
