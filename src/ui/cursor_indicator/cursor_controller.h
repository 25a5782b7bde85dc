#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/json_types.h"
#include "utils/value_notifier.h"

// The peers' laser dot: follows their laser messages, gliding between key points.
// Positions are board pixels; messages carry them as fractions of the drawing area.
class CursorController : public QObject {
  Q_OBJECT
 public:
  // A glide never waits longer than this between two of its steps, nor less than 1 ms.
  static constexpr int kMaxGlideStepMs = 1000;
  static constexpr double kDefaultSpeed = 300;  // pixels per second

  CursorController();

  // Every decoded message goes to _processData from now on.
  void startListening();
  // A peer's laser message as text; what is not a JSON object is logged and dropped.
  void addData(const std::string& text);
  // The drawer size changed: the dot moves to the same fraction of it.
  void updateCursorPosition(double width, double height);
  void dispose();

  ValueNotifier<bool> visible{false};
  ValueNotifier<QPointF> position{QPointF(0, 0)};
  QPointF normalisedPosition;
  std::optional<QPointF> lastKeyPoint;
  std::optional<int64_t> lastTimestamp;
  double speed = 0.0;
  std::vector<QPointF> glidePoints;
  // The period of the glide in progress (tests read it).
  int glidePeriodMs() const { return glideTimer_.interval(); }
  bool isGliding() const { return glideTimer_.isActive(); }

 signals:
  void message(const Json& data);

 private:
  void _processData(const Json& data);
  void _interpolatePoints(QPointF from, QPointF to);
  static double _calculateDistance(QPointF a, QPointF b);
  void stopGlide();

  QTimer glideTimer_;
  size_t glideShown_ = 0;
  bool disposed_ = false;
};

// The local user's own laser dot, in view pixels; (0, 0) is no dot.
class LocalCursorController {
 public:
  void addPoint(QPointF point) { position.setValue(point); }
  void clear() { position.setValue(QPointF(0, 0)); }
  void dispose() { clear(); }

  ValueNotifier<QPointF> position{QPointF(0, 0)};
};
