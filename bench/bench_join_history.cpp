// Joins a session whose Redis history holds 10 000 stroke actions: the time from "JoinWhiteBoard"
// to the board showing the page (every stroke on it, the workers' picture of that page in place
// and a frame painted after that), the UI thread's longest stall meanwhile, next to the time to
// parse the same JSON texts alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "app/my_app.h"
#include "bench/bench_peer_messages.h"
#include "bench/bench_session_log.h"
#include "bench/bench_support.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/json_limits.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "tests/native/redis_server.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/f_whiteboard_status.h"

namespace {

int kStrokes = 10000;  // a first argument replaces it
constexpr int kPointsPerStroke = 200;
const std::string kSession = "bench-join";
const std::string kPageId = "p_bench";

// Stroke messages as a peer's saver writes them: short strokes all over the page.
std::vector<std::string> strokeMessages() {
  std::mt19937 random(7);
  auto page = std::make_shared<FPage>();
  page->id = kPageId;
  auto author = std::make_shared<FUserInfo>("900", FRoleType::owner, "Owner");
  std::vector<std::string> out;
  for (int i = 0; i < kStrokes; ++i)
    out.push_back(peerStrokeMessage(page, "bench", i, kPointsPerStroke, author, random));
  return out;
}

// The owner's board wrote these before, with their proofs: its status, then its strokes.
void fillHistory(RedisServer& redis, const std::string& status,
                 const std::vector<std::string>& strokes) {
  auto add = [&](const char* kind, const std::string& data) {
    appendAsMember(redis, kSession, "900", kind, data);
  };
  add("status", status);
  for (const auto& s : strokes) add("action", s);
}

double parseAlone(const std::string& status, const std::vector<std::string>& strokes) {
  QElapsedTimer t;
  t.start();
  size_t objects = parseBoundedJson(status) ? 1 : 0;
  for (const auto& s : strokes) objects += parseBoundedJson(s).has_value();
  const double ms = t.nsecsElapsed() / 1e6;
  if (objects != strokes.size() + 1) std::fprintf(stderr, "bench_join_history: unreadable JSON\n");
  return ms;
}

size_t shownStrokes(const FWhiteBoardStatusState& s) {
  const auto page = s.activePage();
  if (!page || !page->graphicManager) return 0;
  size_t n = 0;
  for (const auto& g : page->graphicManager->mainList) n += g->getType() == 1 && g->shown;
  return n;
}

// Whether the cache picture is the recording of the joined page: between the history's end
// and the start of that recording nothing waits either.
bool cacheShowsActivePage(const FWhiteBoardStatusState& s) {
  const auto page = s.activePage();
  const auto& painter = s.painter();
  return page && painter && painter->cacheLayer() &&
         painter->cacheRenderer().describes(*painter->cacheLayer(), page->graphicManager.get());
}

// CPU time of the calling thread: what the join costs the UI thread, whatever else the machine
// runs.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop until the condition holds; false after `ms`.
template <typename Condition>
bool waitUntil(Condition condition, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer tick;  // wakes the loop to look again
  tick.start(1);
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1) kStrokes = std::max(1, std::atoi(argv[1]));
  setUpBenchBoard(1600, 900);
  RedisServer redis;
  if (!redis.ready()) {
    std::fprintf(stderr, "bench_join_history: redis-server did not start\n");
    return 1;
  }
  const std::vector<std::string> strokes = strokeMessages();
  const std::string status = onePageStatus(kPageId);
  size_t bytes = status.size();
  for (const auto& s : strokes) bytes += s.size();
  fillHistory(redis, status, strokes);

  MyApp root(QStringList{"900", kSession.c_str(), "Ben", "901", "1", "0"});
  root.resize(1600, 900);
  root.show();
  if (!waitUntil([&] { return root.windowHandle() && root.windowHandle()->isExposed(); }, 30000))
    return 1;
  FWhiteboardStatus* view = root.board();
  FWhiteBoardStatusState& state = view->state();
  if (!waitUntil([&] { return state.isWhiteboardReady(); }, 30000)) return 1;

  qint64 receivedAt = -1, pagesBuiltAt = -1, shownAt = -1;
  bool watching = false;
  const auto offline = state.pages().manager();
  const auto replayed = [&] {
    return state.pages().manager() != offline && shownStrokes(state) == size_t(kStrokes);
  };
  // The longest time the event loop did not come round while joining.
  StallWatch watch;
  // Shown: a frame painted the workers' recording of the joined page, nothing waiting to be
  // drawn.
  QObject::connect(view, &FWhiteboardStatus::framePainted, [&] {
    if (!watching || shownAt >= 0 || !replayed()) return;
    const auto& painter = state.painter();
    if (painter && painter->queue()->pending().empty() && !painter->isRebuilding() &&
        state.redrawTasks().empty() && cacheShowsActivePage(state))
      shownAt = watch.elapsedMs();
  });
  const std::string join = R"({"number":"901","role":1,"nickName":"Ben","sessionId":")" + kSession +
                           R"(","owerNumber":"900","isInfinity":0,"marsHost":")" + redis.url() +
                           R"("})";
  // The history's texts made here stay apart: only what the join adds counts.
  const double rssBefore = statusMb("VmRSS:"), heapBefore = heapMb();
  resetPeak();
  watch.start();
  watching = true;
  const double cpuBefore = threadCpuMs();
  state.toolbar().onHostCommand("JoinWhiteBoard", join, [] {});
  const bool shown = waitUntil(
      [&] {
        if (receivedAt < 0 && state.mars().inbox().historyReplay()) receivedAt = watch.elapsedMs();
        if (pagesBuiltAt < 0 && replayed()) pagesBuiltAt = watch.elapsedMs();
        return shownAt >= 0;
      },
      600000);
  watch.stop();
  const double peakMb = std::max(statusMb("VmHWM:"), statusMb("VmRSS:")) - rssBefore;
  const double heapAfterMb = heapMb() - heapBefore;
  const double uiCpuMs = threadCpuMs() - cpuBefore;
  if (!shown) {
    std::fprintf(stderr, "bench_join_history: the page did not show (%zu strokes)\n",
                 shownStrokes(state));
    return 1;
  }
  const double parseMs = parseAlone(status, strokes);
  std::printf("Joining a Redis session whose history holds %d strokes (%.1f MB of JSON)\n",
              kStrokes, bytes / 1e6);
  std::printf("  join to the history's replay begun        %8lld ms\n",
              static_cast<long long>(receivedAt));
  std::printf("  join to history replayed onto the pages  %8lld ms\n",
              static_cast<long long>(pagesBuiltAt));
  std::printf("  join to the page shown                   %8lld ms\n",
              static_cast<long long>(shownAt));
  std::printf("  parsing the same JSON alone              %8.1f ms\n", parseMs);
  std::printf("  longest UI-thread stall while joining    %8.1f ms   (goal < 16)\n",
              watch.longestMs());
  std::printf("  UI-thread CPU time while joining         %8.1f ms\n", uiCpuMs);
  std::printf("  resident memory the join added, at most   %8.1f MB\n", peakMb);
  std::printf("  live heap the join added, once shown      %8.1f MB\n", heapAfterMb);
  std::printf("  the first against the second             %8.2f x    (goal < 1.3)\n",
              peakMb / heapAfterMb);
  state.toolbar().onHostCommand("LeaveWhiteBoard", "", [] {});
  return 0;
}
