#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "action/f_action_draw_trace.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/pen/pen_point.h"
#include "model/f_user_info.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "parser/page/f_simple_saver4_remote.h"

// A short random walk of normalised points somewhere on the page.
inline std::vector<PenPoint> randomWalk(int pointCount, std::mt19937& random) {
  std::uniform_real_distribution<double> where(0.05, 0.95), step(-0.004, 0.004);
  std::vector<PenPoint> points;
  QPointF p(where(random), where(random));
  for (int k = 0; k < pointCount; ++k) {
    points.push_back(PenPoint(k, p));
    p += QPointF(step(random), step(random));
  }
  return points;
}

// A peer's stroke message as its saver writes it, through the given normalised points, with
// graphic id "g_<tag>_<n>" and action id "a_<tag>_<n>".
inline std::string peerStrokeMessageThrough(const FPagePtr& page, const std::string& tag, int n,
                                            const std::vector<PenPoint>& points,
                                            const FUserInfoPtr& author) {
  auto trace = std::make_shared<FGraphicTrace>();
  trace->gid = "g_" + tag + "_" + std::to_string(n);
  trace->setPenColor(QColor::fromHsv((n % 360 + 360) % 360, 200, 240));
  trace->setPenSize(3);
  trace->setPointList(points);
  trace->setCanvasSize(1600, 900);
  auto action = std::make_shared<FActionDrawTrace>(page);
  action->id = "a_" + tag + "_" + std::to_string(n);
  action->state = FAction::kStateEnded;
  action->userInfo = author;
  action->traceGraphic = trace;
  return Utils::convertComplexMapToJson(FSimpleSaver4Remote().saveAction4Remote(*action, 1000 + n));
}

// A peer's stroke message: a random walk somewhere on the page.
inline std::string peerStrokeMessage(const FPagePtr& page, const std::string& tag, int n,
                                     int pointCount, const FUserInfoPtr& author,
                                     std::mt19937& random) {
  return peerStrokeMessageThrough(page, tag, n, randomWalk(pointCount, random), author);
}

// The longest time the event loop did not come round, seen by a 1 ms timer, from start() on.
class StallWatch {
 public:
  StallWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    clock_.start();
    last_ = longest_ = 0;
    timer_.start(1);
  }
  // Stops watching; the gap since the last tick counts too.
  void stop() {
    tick();
    timer_.stop();
  }
  qint64 elapsedMs() const { return clock_.elapsed(); }
  double longestMs() const { return longest_ / 1e6; }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
};
