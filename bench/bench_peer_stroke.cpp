// A peer's stroke of 45 000 points all over the page (about 1 MB, otherwise a copy of a real
// stroke message) arrives on a board showing 1 000 strokes: the UI thread's longest stall from
// its arrival until the board is idle again, and when it and a normal stroke sent right after it
// are on the screen.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "app/my_app.h"
#include "bench/bench_peer_messages.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "mars/mars_receive_port.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/json_limits.h"
#include "model/json_types.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

constexpr int kPageStrokes = 1000;
constexpr int kPointsPerStroke = 200;
constexpr int kHugePoints = 45000;

// Parsing the saver's text back into Json lets callers change fields before they dump it again.
// Each call draws from the shared generator, so the order of the calls decides which walk a stroke
// gets.
Json peerStroke(const FPagePtr& page, int n, std::mt19937& random) {
  const auto author = std::make_shared<FUserInfo>("902", FRoleType::participant, "Peer");
  return Json::parse(peerStrokeMessage(page, "peer", n, kPointsPerStroke, author, random));
}

// Keeps the envelope of a normal stroke and swaps in its own ids and points. With n = -1 the
// action id is "a_peer_-1", which no page stroke has, since those count from 0; the hue becomes
// (-1 + 360) % 360 = 359.
Json hugeStroke(const FPagePtr& page, std::mt19937& random) {
  Json m = peerStroke(page, -1, random);
  // The action and its graphic must name the same id, and main looks the stroke up in the store by
  // exactly this one.
  m["a"]["gid"] = m["g"]["id"] = "g_peer_huge";
  std::uniform_real_distribution<double> unit(0, 1);
  // Four decimals keep each number short: 0.123456 becomes 1234.56, then 1235, then 0.1235. A
  // point is then about 20 characters of JSON, so 45 000 of them come to roughly 0.9 MB.
  const auto four = [&] { return std::round(unit(random) * 1e4) / 1e4; };
  Json points = Json::array();
  for (int i = 0; i < kHugePoints; ++i) points.push_back({four(), four(), 1.0});
  m["g"]["points"] = points;
  return m;
}

// Runs the event loop until the condition holds, or returns false after ms milliseconds. The
// condition is tested before the deadline, so one that came true during a long last pass still
// counts, and no handler is cut short by the deadline.
template <typename Condition>
bool waitUntil(Condition condition, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  // WaitForMoreEvents sleeps until something happens. This timer wakes it every millisecond, so
  // the condition and the deadline are looked at even when nothing else is going on.
  tick.start(1);
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// As the receive port hands a peer's action to the board.
MarsPortMessage actionMessage(std::string content) {
  MarsPortMessage m;
  m.kind = MarsPortMessage::Kind::commandList;
  m.command = "syncActionData";
  m.content = std::move(content);
  return m;
}

// A board without a painter counts as busy, and that test has to stand before the queue is read
// through the painter.
bool idle(const FWhiteBoardStatusState& s) {
  return !s.isProcessingRedraw() && s.painter() && s.painter()->queue()->pending().empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the default has to be set
  // before that. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setUpBenchBoard(1600, 900);
  MyApp root(QStringList{"900", "bench-peer", "Ben", "900", "0", "0"});
  root.resize(1600, 900);
  root.show();
  if (!waitUntil([&] { return root.windowHandle() && root.windowHandle()->isExposed(); }, 30000))
    return 1;
  FWhiteboardStatus* view = root.board();
  FWhiteBoardStatusState& state = view->state();
  if (!waitUntil([&] { return state.isWhiteboardReady(); }, 30000)) return 1;
  const FPagePtr page = state.activePage();
  // The fixed seed gives the same strokes in every run, so that runs can be compared.
  std::mt19937 random(5);
  FWhiteBoardStatusMars& mars = state.mars();
  for (int i = 0; i < kPageStrokes; ++i)
    mars.onCommand("syncActionData", peerStroke(page, i, random).dump(), false);
  // The page's own strokes must be worked off before the watch starts, or their drawing would
  // count as part of the stall.
  if (!waitUntil([&] { return idle(state); }, 600000)) return 1;
  // Both messages are built and dumped ahead of the watch, so that making them is not measured.
  const std::string huge = hugeStroke(page, random).dump();
  const std::string after = peerStroke(page, kPageStrokes, random).dump();

  // The longest time the event loop did not come round, from the arrival until idle again.
  StallWatch watch;
  qint64 hugeShownAt = -1, afterShownAt = -1;
  int frames = 0;
  QObject::connect(view, &FWhiteboardStatus::framePainted, [&] { ++frames; });
  watch.start();
  double hugeHandledMs = 0;
  // The arrival runs inside the event loop, as a real one would, while the watch's timer is
  // already ticking. The inner shot hands over the normal stroke in a later pass, once the call
  // for the large one has returned. hugeHandledMs covers that call alone, not work it leaves for
  // later passes.
  QTimer::singleShot(0, [&] {
    QElapsedTimer t;
    t.start();
    mars.onPortMessage(actionMessage(huge));
    hugeHandledMs = t.nsecsElapsed() / 1e6;
    QTimer::singleShot(0, [&] { mars.onPortMessage(actionMessage(after)); });
  });
  const auto& store = *page->graphicManager;
  int framesAtArrival = -1;
  const bool settled = waitUntil(
      [&] {
        const bool afterIn =
            store.getGraphicById("g_peer_" + std::to_string(kPageStrokes)) != nullptr;
        // A frame painted before the stroke was in the store cannot show it. If 12 frames had been
        // painted when it was first seen there, the stroke counts as shown from the 13th on, once
        // the board is idle.
        if (afterIn && framesAtArrival < 0) framesAtArrival = frames;
        if (afterShownAt < 0 && afterIn && idle(state) && frames > framesAtArrival)
          afterShownAt = watch.elapsedMs();
        // This stands before the return so that a large stroke found in the same pass still gets
        // its time. The wait itself ends with the normal stroke, because a refused large one would
        // never turn up.
        if (hugeShownAt < 0 && store.getGraphicById("g_peer_huge") && idle(state))
          hugeShownAt = watch.elapsedMs();
        return afterShownAt >= 0;
      },
      600000);
  watch.stop();
  if (!settled) {
    std::fprintf(stderr, "bench_peer_stroke: the board did not settle\n");
    return 1;
  }
  std::printf("A peer's %d-point stroke (%.1f MB) arrives on a page of %d strokes of %d points\n",
              kHugePoints, huge.size() / 1e6, kPageStrokes, kPointsPerStroke);
  QElapsedTimer parse;
  parse.start();
  // Parsed again after the watch has stopped, so this cost stays out of the stall. An empty result
  // means the bounded parser turned the message down.
  const bool readable = parseBoundedJson(huge).has_value();
  const double parseMs = parse.nsecsElapsed() / 1e6;
  std::printf("  longest UI-thread stall until idle       %8.1f ms   (goal < 16)\n",
              watch.longestMs());
  std::printf("  the port handing the large message on    %8.1f ms\n", hugeHandledMs);
  std::printf("  parsing its JSON alone                   %8.1f ms%s\n", parseMs,
              readable ? "" : " (unreadable)");
  if (hugeShownAt >= 0) {
    std::printf("  until the large stroke shows             %8lld ms\n",
                static_cast<long long>(hugeShownAt));
  } else {
    std::printf("  the large stroke                         refused, never drawn\n");
  }
  std::printf("  until a normal stroke sent after it shows %7lld ms\n",
              static_cast<long long>(afterShownAt));
  return 0;
}
