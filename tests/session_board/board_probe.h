#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "bench/bench_peer_messages.h"

class MyApp;

// Test-only instruments of the board program, for benchmarks that time what a user meets: the
// UI thread's longest stall, and when a frame first showed the page in a new state. Times are
// nanoseconds of the steady clock, which every process of the machine shares, so that a bench
// can subtract the moment it sent a command. Commands (through the input feeder):
//   watch     restarts the stall watch (it also restarts when a JoinWhiteBoard arrives)
//   stall     the longest time in ms the event loop did not come round since then
//   joined    when the last JoinWhiteBoard arrived (0 before one)
//   settled   a JSON object: "strokes" (shown graphics, as the feeder's stats count them),
//             "labels" (shown name labels) and "selection" (the selection's frame or null),
//             each as shown by the last settled frame, with "strokesAt", "labelsAt" and
//             "selectionAt": when a settled frame first showed that value, and "settledAt":
//             when the latest settled frame after an unsettled one was painted. A frame is
//             settled when no redraw task or drawer message waited and no page recording ran as
//             it was painted.
//   memory    a JSON object: "heap" (bytes allocated, arenas plus mapped blocks) and "rss"
class BoardProbe : public QObject {
 public:
  explicit BoardProbe(MyApp& root);
  ~BoardProbe() override;

  // The answer to a probe command; nothing when the verb is not one of them.
  std::optional<std::string> answer(const QString& verb);

 private:
  struct Shown {
    int strokes = -1;
    int labels = -1;
    std::optional<QRectF> selection;
  };
  static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
  void onFrame();
  bool painterIdle() const;
  Shown shownNow() const;
  std::string settled() const;

  MyApp& root_;
  StallWatch watch_;
  Shown shown_;
  int64_t strokesAt_ = 0, labelsAt_ = 0, selectionAt_ = 0, settledAt_ = 0;
  bool settling_ = true;  // no settled frame since the last one that was not
  static std::atomic<int64_t> joinedAt_;
  static BoardProbe* instance_;  // one board, one probe
  static QtMessageHandler next_;
};
