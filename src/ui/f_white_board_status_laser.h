#pragma once

#include <QPointF>
#include <QString>
#include <string>

#include "model/json_types.h"

class FWhiteBoardStatusState;

// The local laser pointer: shows the own dot and tells the peers where the pointer is. Works on
// the board state's laser fields.
class FWhiteBoardStatusLaser {
 public:
  static constexpr double kMinMoveDistance = 8.0;  // logical pixels
  static constexpr int kTrailingSendMs = 100;

  explicit FWhiteBoardStatusLaser(FWhiteBoardStatusState& state) : s_(state) {}

  // A pointer position in view coordinates and "Enter", "Move" or "Exit" (anything else moves).
  void _handleCursorMovement(QPointF position, const QString& kind);
  void _sendRemoteData(QPointF position, const QString& kind);
  void _resetTracking();
  // Leaving laser mode: the peers hear "Exit" and no trailing move follows.
  void leaveLaserMode();

  // The laser message for a position in view coordinates at that time.
  static Json buildMessage(QPointF position, const QString& kind, int64_t timestamp);

 private:
  FWhiteBoardStatusState& s_;
};
