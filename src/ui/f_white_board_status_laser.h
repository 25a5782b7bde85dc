#pragma once

#include <QPointF>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/json_types.h"
#include "ui/cursor_indicator/cursor_controller.h"
#include "utils/value_notifier.h"

class FWhiteBoardStatusState;

// The local laser pointer: the own dot and what the peers were last told.
struct LocalLaser {
  bool isShown = false;
  LocalCursorController dot;
  // Position of the last "Move" sent, and the pending trailing send.
  std::optional<QPointF> lastPosition;
  std::unique_ptr<QTimer> timer;
};

// The local laser pointer: shows the own dot and tells the peers where the pointer is. The board
// state holds one; it owns the pointer's fields.
class FWhiteBoardStatusLaser {
 public:
  static constexpr double kMinMoveDistance = 8.0;  // logical pixels
  static constexpr int kTrailingSendMs = 100;

  FWhiteBoardStatusLaser(const FWhiteBoardStatusLaser&) = delete;
  FWhiteBoardStatusLaser& operator=(const FWhiteBoardStatusLaser&) = delete;

  // The own pointer; changed here alone.
  const LocalLaser& pointer() const { return pointer_; }
  // Calls back on each move of the own dot while the subscription lives.
  ValueNotifier<QPointF>::Subscription watchDot(std::function<void(const QPointF&)> onMove) {
    return pointer_.dot.position.listen(std::move(onMove));
  }

  // A pointer position in view coordinates and "Enter", "Move" or "Exit" (anything else moves).
  void _handleCursorMovement(QPointF position, const QString& kind);
  void _sendRemoteData(QPointF position, const QString& kind);
  void _resetTracking();
  // Leaving laser mode: the peers hear "Exit" and no trailing move follows.
  void leaveLaserMode();
  // The dot gone: the laser tool was left.
  void hideDot();
  // Disposal of the board: no trailing send, no dot.
  void dispose();

  // The laser message for a position in view coordinates at that time.
  static Json buildMessage(QPointF position, const QString& kind, int64_t timestamp);

 private:
  friend class FWhiteBoardStatusState;
  explicit FWhiteBoardStatusLaser(FWhiteBoardStatusState& state) : s_(state) {}

  FWhiteBoardStatusState& s_;
  LocalLaser pointer_;
};
