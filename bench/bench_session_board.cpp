// A real board process (wbhost running the session tests' board program) joined to a Redis
// session whose history holds 200-point strokes of another member, timed from the command to
// the pixels: the board reports when a settled frame (nothing waiting to be drawn, no page
// recording running) first showed each change, on the steady clock this process shares. Run on
// 100 strokes and on 10 000 (a first argument replaces 10 000), the join also on 50 000 (a
// second argument replaces it, 0 leaves it out):
//   - join: the UI thread's longest stall from the board taking JoinWhiteBoard until every
//     stroke is on screen, and the time until then, beside parsing the same JSON alone; the
//     board's peak resident memory until then, beside its live heap;
//   - undo and redo of the board's own latest stroke while its name label shows;
//   - the longest stall while that label expires;
//   - a lasso around 20 strokes, a press 0, 100 and 500 ms after the lasso ends to the first
//     frame that shows the selection moved, each frame of the drag, and leaving the selection
//     by a tool change with its longest stall; a lasso without a press to the frame shown;
//   - each button of the selection's toolbar on those 20 strokes (raise, lower, a colour picked,
//     delete), from the click to the settled frame that shows its change, with its longest
//     stall;
//   - a SnapShot of the joined page: the longest stall, and the time until the host hears of it.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_peer_messages.h"
#include "bench/bench_session_log.h"
#include "bench/bench_support.h"
#include "model/json_limits.h"
#include "tests/app/session_harness.h"

namespace {

using session_test::kOwner;
using session_test::kPeer;
using session_test::SessionBoard;

constexpr int kPoints = 200;
constexpr int kSelected = 20;
constexpr int kCycles = 3;      // own strokes drawn, undone and redone (and one more left alone)
constexpr int kDragSteps = 30;  // moves after the first
constexpr int kPressDelaysMs[] = {0, 100, 500};  // after the lasso ends
constexpr int kSettleMs = 60000;
// Where only the 20 strokes to select lie (normalised), and the empty band kept around them
// for the lasso.
const QRectF kBox(0.40, 0.40, 0.20, 0.20);
constexpr double kBand = 0.03;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double msBetween(int64_t from, int64_t to) { return (to - from) / 1e6; }

QPointF toView(QPointF normalised) { return {normalised.x() * 1600, normalised.y() * 900}; }

// Where the 20 strokes in the box lie, in view pixels (grown from inside out).
QRectF boxStrokesArea(QPointF(1e9, 1e9), QPointF(-1e9, -1e9));

// The history's strokes: all but 20 anywhere outside the box and its band, those 20 in a grid
// inside it.
std::vector<std::string> historyStrokes(int count) {
  std::mt19937 random(11);
  auto page = std::make_shared<FPage>();
  page->id = "p_board_bench";
  auto author = std::make_shared<FUserInfo>(kOwner.number.toStdString(), FRoleType::owner,
                                            kOwner.nickName.toStdString());
  const QRectF kept = kBox.adjusted(-kBand, -kBand, kBand, kBand);
  std::vector<std::string> out;
  for (int n = 0; n < count - kSelected; ++n) {
    std::vector<PenPoint> walk;
    do {
      walk = randomWalk(kPoints, random);
    } while (std::any_of(walk.begin(), walk.end(),
                         [&](const PenPoint& p) { return kept.contains(p.point); }));
    out.push_back(peerStrokeMessageThrough(page, "far", n, walk, author));
  }
  for (int n = 0; n < kSelected; ++n) {
    const QPointF cell(kBox.x() + kBox.width() * (n % 5 + 0.2) / 5,
                       kBox.y() + kBox.height() * (n / 5 + 0.5) / 4);
    std::vector<PenPoint> wave;
    for (int k = 0; k < kPoints; ++k) {
      wave.push_back(
          PenPoint(k, cell + QPointF(kBox.width() / 8 * k / kPoints, 0.01 * std::sin(k / 12.0))));
    }
    for (const PenPoint& p : wave) {
      const QPointF at = toView(p.point);
      boxStrokesArea.setLeft(std::min(boxStrokesArea.left(), at.x()));
      boxStrokesArea.setRight(std::max(boxStrokesArea.right(), at.x()));
      boxStrokesArea.setTop(std::min(boxStrokesArea.top(), at.y()));
      boxStrokesArea.setBottom(std::max(boxStrokesArea.bottom(), at.y()));
    }
    out.push_back(peerStrokeMessageThrough(page, "box", n, wave, author));
  }
  return out;
}

double parseAloneMs(const std::vector<std::string>& texts) {
  const int64_t from = steadyNs();
  size_t read = 0;
  for (const auto& t : texts) read += parseBoundedJson(t).has_value();
  if (read != texts.size()) std::fprintf(stderr, "bench_session_board: unreadable JSON\n");
  return msBetween(from, steadyNs());
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double most(const std::vector<double>& v) {
  return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

struct Figures {
  double joinStall = -1, joinShown = -1, fromHostStart = -1, parse = -1;
  std::vector<double> undo, redo, expiryStall, dragFrames;
  double plainExpiryStall = -1;  // a label whose stroke was neither undone nor redone
  // Per press delay: the press to the first frame that shows the selection moved, when the
  // press came after the lasso's end, the longest stall from the lasso's end to the release,
  // and leaving the selection with its longest stall.
  std::vector<double> dragStart, pressedAfter, selectStall, leave, leaveStall;
  // The lasso's end until a settled frame shows the selection's frame, no press following, and
  // the longest stall until then.
  double lassoToFrame = -1, lassoToFrameStall = -1;
  // Per toolbar button (kButtons): the click to the settled frame that shows its change, and
  // the longest stall until then.
  std::vector<double> button, buttonStall;
  double heap = -1, rss = -1, peak = -1;
  double snapShotStall = -1, snapShotDone = -1;
};

// The probe's report of the last settled frame once `done` holds; null after the time-out.
Json settledWhen(SessionBoard& board, const std::function<bool(const Json&)>& done) {
  Json s;
  const bool met = QTest::qWaitFor(
      [&] {
        s = Json::parse(board.ask("settled").toStdString(), nullptr, false);
        return s.is_object() && done(s);
      },
      kSettleMs);
  if (!met)
    std::fprintf(stderr, "bench_session_board: no settled frame; last %s\n", s.dump().c_str());
  return met ? s : Json();
}

double askNumber(SessionBoard& board, const QString& verb) { return board.ask(verb).toDouble(); }

// Sends a host command and answers the time until a settled frame showed `strokes` strokes.
double timedStrokeCount(SessionBoard& board, const QString& command, int strokes) {
  const int64_t sent = steadyNs();
  board.command(command);
  const Json s = settledWhen(board, [&](const Json& j) { return j["strokes"] == strokes; });
  if (s.is_null()) return -1;
  return msBetween(sent, s["strokesAt"].get<int64_t>());
}

// Draws one own stroke, undoes and redoes it while its label shows (unless `plain`), then
// watches the label go.
void undoCycle(SessionBoard& board, int strokesBefore, int k, bool plain, Figures& f) {
  const double y = 80 + 50 * k;
  board.drag(session_test::line({150, y}, {1450, y + 100}, kPoints - 1));
  if (settledWhen(board, [&](const Json& j) {
        return j["strokes"] == strokesBefore + 1 && j["labels"].get<int>() > 0;
      }).is_null()) {
    return;
  }
  if (!plain) {
    f.undo.push_back(timedStrokeCount(board, "tool_undo", strokesBefore));
    f.redo.push_back(timedStrokeCount(board, "tool_redo", strokesBefore + 1));
  }
  board.ask("watch");
  if (settledWhen(board, [](const Json& j) { return j["labels"] == 0; }).is_null()) return;
  QTest::qWait(200);  // what follows the expiry counts too
  const double stall = askNumber(board, "stall");
  if (plain) {
    f.plainExpiryStall = stall;
  } else {
    f.expiryStall.push_back(stall);
  }
}

// Lassoes the box and presses inside the selection a given time after the lasso ends (its
// raise may still be recorded), until the first frame that shows it moved; the first time drags
// it on. Then leaves the selection by a tool change, until the frame is gone.
void dragSelection(SessionBoard& board, Figures& f) {
  const double band = kBand / 2;
  const QRectF lasso(toView(kBox.topLeft() - QPointF(band, band)),
                     toView(kBox.bottomRight() + QPointF(band, band)));
  for (int delay : kPressDelaysMs) {
    board.command("tool_select");
    if (!board.barrier()) return;
    board.drag(session_test::lassoAround(lasso));
    const int64_t lassoEnded = steadyNs();
    board.ask("watch");
    QTest::qWait(delay);
    QPointF at = toView(kBox.center());
    Json previous;
    const auto moveAndWait = [&](int64_t from) {
      at += QPointF(6, 3);
      board.ask(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()));
      const Json moved = settledWhen(board, [&](const Json& j) {
        return !j["selection"].is_null() && j["selection"] != previous &&
               j["selectionAt"].get<int64_t>() >= from;
      });
      if (moved.is_null()) return -1.0;
      previous = moved["selection"];
      return msBetween(from, moved["selectionAt"].get<int64_t>());
    };
    const int64_t pressed = steadyNs();
    board.ask(QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()));
    f.dragStart.push_back(moveAndWait(pressed));
    f.pressedAfter.push_back(msBetween(lassoEnded, pressed));
    for (int i = 0; i < kDragSteps && f.dragStart.back() >= 0 && delay == kPressDelaysMs[0]; ++i) {
      const double ms = moveAndWait(steadyNs());
      if (ms < 0) break;
      f.dragFrames.push_back(ms);
    }
    board.ask(QStringLiteral("release %1 %2").arg(at.x()).arg(at.y()));
    if (settledWhen(board, [](const Json& j) { return !j["selection"].is_null(); }).is_null())
      return;
    f.selectStall.push_back(askNumber(board, "stall"));
    // A tool change leaves the selection.
    board.ask("watch");
    const int64_t left = steadyNs();
    board.command(R"(tool_pen {"color":"#FFFFFF","size":"m","brush":"normal"})");
    const Json gone = settledWhen(board, [&](const Json& j) {
      return j["selection"].is_null() && j["selectionAt"].get<int64_t>() >= left;
    });
    if (gone.is_null()) return;
    QTest::qWait(200);  // what follows counts too
    f.leave.push_back(msBetween(left, gone["selectionAt"].get<int64_t>()));
    f.leaveStall.push_back(askNumber(board, "stall"));
    // The move undone: the next lasso finds the strokes in the box again.
    board.command("tool_undo");
    if (!board.barrier()) return;
  }
}

// Lassoes the box and waits, pressing nothing, until a settled frame shows the selection; then
// leaves it by a tool change.
void lassoToFrame(SessionBoard& board, Figures& f) {
  const double band = kBand / 2;
  const QRectF lasso(toView(kBox.topLeft() - QPointF(band, band)),
                     toView(kBox.bottomRight() + QPointF(band, band)));
  board.command("tool_select");
  if (!board.barrier()) return;
  board.drag(session_test::lassoAround(lasso));
  const int64_t lassoEnded = steadyNs();
  board.ask("watch");
  const Json shown = settledWhen(board, [&](const Json& j) {
    return !j["selection"].is_null() && j["selectionAt"].get<int64_t>() >= lassoEnded;
  });
  if (shown.is_null()) return;
  f.lassoToFrame = msBetween(lassoEnded, shown["selectionAt"].get<int64_t>());
  f.lassoToFrameStall = askNumber(board, "stall");
  board.command(R"(tool_pen {"color":"#FFFFFF","size":"m","brush":"normal"})");
  settledWhen(board, [](const Json& j) { return j["selection"].is_null(); });
}

// The toolbar's buttons as the bench clicks them, with the names they are printed by.
constexpr std::pair<const char*, const char*> kButtons[] = {
    {"Top", "raise"}, {"Bottom", "lower"}, {"Color", "recolour"}, {"Delete", "delete"}};

// Lassoes the box and, once its toolbar shows, clicks each button in turn on a fresh selection
// (for the colour, picks one in the panel it opens), until the settled frame that shows the
// change; each change is undone after.
void toolbarButtons(SessionBoard& board, int strokes, Figures& f) {
  const double band = kBand / 2;
  const QRectF lasso(toView(kBox.topLeft() - QPointF(band, band)),
                     toView(kBox.bottomRight() + QPointF(band, band)));
  for (const auto& [name, printed] : kButtons) {
    (void)printed;
    f.button.push_back(-1);
    f.buttonStall.push_back(-1);
    board.command("tool_select");
    if (!board.barrier()) return;
    board.drag(session_test::lassoAround(lasso));
    const QString shown = QStringLiteral("shown %1").arg(QLatin1String(name));
    if (!QTest::qWaitFor([&] { return board.ask(shown) == "yes"; }, kSettleMs) ||
        settledWhen(board, [](const Json& j) { return !j["selection"].is_null(); }).is_null())
      return;
    const bool colour = std::string(name) == "Color";
    if (colour) {
      board.ask("button Color");
      if (!QTest::qWaitFor([&] { return board.ask("pick #202020") != "no panel"; }, kSettleMs))
        return;
      // The panel's first pick was the wait; the one timed picks another colour.
    }
    board.ask("watch");
    const int64_t clicked = steadyNs();
    board.ask(colour ? QStringLiteral("pick #A02020")
                     : QStringLiteral("button %1").arg(QLatin1String(name)));
    const bool deletes = std::string(name) == "Delete";
    const Json done = settledWhen(board, [&](const Json& j) {
      return j["settledAt"].get<int64_t>() >= clicked && (colour || j["selection"].is_null()) &&
             (!deletes || j["strokes"] == strokes - kSelected);
    });
    if (done.is_null()) return;
    f.button.back() = msBetween(clicked, done["settledAt"].get<int64_t>());
    f.buttonStall.back() = askNumber(board, "stall");
    // Leaving commits a picked colour; the undo takes back what the button did.
    board.command(R"(tool_pen {"color":"#FFFFFF","size":"m","brush":"normal"})");
    board.command("tool_undo");
    if (!board.barrier()) return;
  }
}

Figures measure(RedisServer& redis, const std::string& session, int strokes,
                bool joinOnly = false) {
  Figures f;
  const std::string owner = kOwner.number.toStdString();
  std::vector<std::string> texts{onePageStatus("p_board_bench")};
  appendAsMember(redis, session, owner, "status", texts.front());
  for (auto& s : historyStrokes(strokes)) {
    appendAsMember(redis, session, owner, "action", s);
    texts.push_back(std::move(s));
  }
  f.parse = parseAloneMs(texts);

  QTemporaryDir dir;
  SessionBoard board("board" + QString::number(strokes), dir);
  const int64_t started = steadyNs();
  // The pixels are waited for through the probe alone: the feeder's stats, which the join's
  // own wait asks for, cost the board time with every graphic.
  if (!board.launch(kPeer, kOwner.number, QString::fromStdString(session),
                    QString::fromStdString(redis.url()))) {
    std::fprintf(stderr, "bench_session_board: the board did not join\n");
    return f;
  }
  const Json shown = settledWhen(board, [&](const Json& j) { return j["strokes"] == strokes; });
  f.joinStall = askNumber(board, "stall");
  if (shown.is_null() || !board.waitUntilJoined()) {
    board.dumpLogs();
    return f;
  }
  const int64_t shownAt = shown["strokesAt"];
  f.joinShown = msBetween(board.ask("joined").toLongLong(), shownAt);
  f.fromHostStart = msBetween(started, shownAt);
  const Json memory = Json::parse(board.ask("memory").toStdString(), nullptr, false);
  if (memory.is_object()) {
    f.heap = memory.value("heap", 0.0);
    f.rss = memory.value("rss", 0.0);
    f.peak = memory.value("peak", 0.0);
  }
  if (joinOnly) return f;

  board.ask("watch");
  const int64_t asked = steadyNs();
  if (board.barrier()) {  // a SnapShot, answered once its file is written
    f.snapShotDone = msBetween(asked, steadyNs());
    f.snapShotStall = askNumber(board, "stall");
  }

  board.command(R"(tool_pen {"color":"#FFFFFF","size":"m","brush":"normal"})");
  if (!board.barrier()) return f;
  for (int k = 0; k <= kCycles; ++k) undoCycle(board, strokes + k, k, k == kCycles, f);
  dragSelection(board, f);
  lassoToFrame(board, f);
  toolbarButtons(board, strokes + kCycles + 1, f);
  return f;
}

void row(const char* figure, double small, double large, const char* goal) {
  std::printf("  %-52s %10.1f %10.1f   %s\n", figure, small, large, goal);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  setUpBenchBoard(1600, 900);
  const int large = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
  RedisServer redis;
  if (!redis.ready()) {
    std::fprintf(stderr, "bench_session_board: redis-server did not start\n");
    return 1;
  }
  printLoad("at the start");
  const Figures a = measure(redis, "bench-board-small", 100);
  const Figures b = measure(redis, "bench-board-large", large);
  const int huge = argc > 2 ? std::atoi(argv[2]) : 50000;
  const Figures c = huge > 0 ? measure(redis, "bench-board-huge", huge, true) : Figures();

  std::printf(
      "A board process joined to a Redis session of 200-point strokes from another member, "
      "timed to its settled frames (-1: not measured)\n");
  std::printf("  %-52s %10s %10d   %s\n", "figure", "100", large, "goal");
  row("join: longest UI-thread stall (ms)", a.joinStall, b.joinStall, "< 16");
  row("join: JoinWhiteBoard to every stroke on screen (ms)", a.joinShown, b.joinShown,
      "< 3000 and < 2x parsing");
  row("join: parsing the same JSON alone (ms)", a.parse, b.parse, "");
  row("join: on screen against parsing alone (x)", a.joinShown / a.parse, b.joinShown / b.parse,
      "< 2");
  row("join: peak resident memory until then (MB)", a.peak / 1e6, b.peak / 1e6, "");
  row("join: live heap once shown (MB)", a.heap / 1e6, b.heap / 1e6, "");
  row("join: peak resident against that heap (x)", a.peak / a.heap, b.peak / b.heap, "< 1.3");
  row("join: host started to every stroke on screen (ms)", a.fromHostStart, b.fromHostStart, "");
  row("undo of the own latest stroke, label shown: median (ms)", median(a.undo), median(b.undo),
      "< 16, within 2x of 100");
  row("  max (ms)", most(a.undo), most(b.undo), "");
  row("redo of it: median (ms)", median(a.redo), median(b.redo), "< 16, within 2x of 100");
  row("  max (ms)", most(a.redo), most(b.redo), "");
  row("label expiry after undo and redo: longest UI stall (ms)", most(a.expiryStall),
      most(b.expiryStall), "< 16");
  row("label expiry, stroke left alone: longest UI stall (ms)", a.plainExpiryStall,
      b.plainExpiryStall, "< 16");
  const auto nth = [](const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : -1; };
  for (size_t i = 0; i < std::size(kPressDelaysMs); ++i) {
    const std::string what = "20 strokes lassoed, press " + std::to_string(kPressDelaysMs[i]) +
                             " ms later: to moved frame (ms)";
    row(what.c_str(), nth(a.dragStart, i), nth(b.dragStart, i), "< 50");
    row("  pressed after the lasso's end (ms)", nth(a.pressedAfter, i), nth(b.pressedAfter, i), "");
    row("  lasso's end to release: longest UI stall (ms)", nth(a.selectStall, i),
        nth(b.selectStall, i), "< 16");
    row("  leaving it (tool change) to the frame gone (ms)", nth(a.leave, i), nth(b.leave, i), "");
    row("  leaving it: longest UI stall (ms)", nth(a.leaveStall, i), nth(b.leaveStall, i), "< 16");
  }
  row("20 strokes lassoed: to the selection frame shown (ms)", a.lassoToFrame, b.lassoToFrame,
      "< 100");
  row("  longest UI stall until then (ms)", a.lassoToFrameStall, b.lassoToFrameStall, "< 16");
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const std::string what =
        std::string("toolbar: ") + kButtons[i].second + ", click to its change on screen (ms)";
    row(what.c_str(), nth(a.button, i), nth(b.button, i), "");
    row("  longest UI stall until then (ms)", nth(a.buttonStall, i), nth(b.buttonStall, i), "< 16");
  }
  row("drag frames: median (ms)", median(a.dragFrames), median(b.dragFrames), "< 16");
  row("  max (ms)", most(a.dragFrames), most(b.dragFrames), "");
  row("SnapShot of the page: longest UI stall (ms)", a.snapShotStall, b.snapShotStall, "< 16");
  row("SnapShot: command to the host told (ms)", a.snapShotDone, b.snapShotDone, "");
  if (huge > 0) {
    std::printf("  join of %d strokes:\n", huge);
    const auto one = [](const char* figure, double value, const char* goal) {
      std::printf("  %-52s %21.1f   %s\n", figure, value, goal);
    };
    one("  longest UI-thread stall (ms)", c.joinStall, "< 16");
    one("  JoinWhiteBoard to every stroke on screen (ms)", c.joinShown, "");
    one("  parsing the same JSON alone (ms)", c.parse, "");
    one("  on screen against parsing alone (x)", c.joinShown / c.parse, "< 2.5");
    one("  peak resident memory until then (MB)", c.peak / 1e6, "");
    one("  live heap once shown (MB)", c.heap / 1e6, "");
    one("  peak resident against that heap (x)", c.peak / c.heap, "< 1.3");
  }
  const double addedPoints = double(large - 100) * kPoints;
  std::printf("  %-52s %21.1f   %s\n", "live heap per stored point (B, 100 to large)",
              (b.heap - a.heap) / addedPoints, "< 60");
  std::printf("  %-52s %21.1f   %s\n", "resident bytes per stored point (100 to large)",
              (b.rss - a.rss) / addedPoints, "");
  printLoad("at the end");
  return 0;
}
