/*
 * Tracks the local pointer in laser mode and tells the peers where it is. Cursor events enter
 * through _handleCursorMovement, which updates the own dot and decides whether to send; each send
 * goes through buildMessage and the session's laserPenSender, and is dropped while no sender is
 * set. lastPosition and the timer are shared state: together they thin out moves, and
 * _resetTracking clears both.
 */
#include "ui/f_white_board_status_laser.h"

#include <QLineF>
#include <QTimer>
#include <algorithm>

#include "model/global_data_manager.h"
#include "model/utils.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {
// A fraction of the drawing area, clamped to 0 to 1, with four decimals.
double fraction(double offsetPixels, double extent) {
  // An offset of 150 in an extent of 1200 gives 0.125; one of 100 in 300 gives 0.3333. With a zero
  // extent, 0/0 is NaN and fails the comparison, so it gives 0.
  double v = offsetPixels / extent;
  v = v >= 0 ? std::min(v, 1.0) : 0.0;  // also for a zero extent
  return QString::number(v, 'f', 4).toDouble();
}
}  // namespace

void FWhiteBoardStatusLaser::_handleCursorMovement(QPointF position, const QString& kind) {
  const bool shown = kind == QLatin1String("Enter") || kind == QLatin1String("Move");
  pointer_.isShown = shown;
  if (shown) {
    pointer_.dot.addPoint(position);
    s_._updateCursor(QCursor(Qt::BlankCursor));
  } else {
    pointer_.dot.clear();
    s_._updateCursor(QCursor(Qt::ArrowCursor));
  }
  // Sent whatever the distance. The reset drops a trailing send still pending, so no "Move"
  // follows an "Exit", and it makes the next "Move" go out at once.
  if (kind == QLatin1String("Enter") || kind == QLatin1String("Exit")) {
    _sendRemoteData(position, kind);
    _resetTracking();
    return;
  }
  if (!pointer_.lastPosition ||
      QLineF(*pointer_.lastPosition, position).length() >= kMinMoveDistance) {
    _sendRemoteData(position, QStringLiteral("Move"));
    pointer_.lastPosition = position;
  }
  // Where the pointer comes to rest reaches the peers too.
  pointer_.timer = std::make_unique<QTimer>();
  // Each move replaces the timer, so it fires only after 100 ms without another one.
  pointer_.timer->setSingleShot(true);
  // The timer is this part's own: it never fires after the part is gone.
  pointer_.timer->callOnTimeout([this, position] {
    if (pointer_.lastPosition == position) return;
    _sendRemoteData(position, QStringLiteral("Move"));
    pointer_.lastPosition = position;
  });
  pointer_.timer->start(kTrailingSendMs);
}

Json FWhiteBoardStatusLaser::buildMessage(QPointF position, const QString& kind,
                                          int64_t timestamp) {
  const auto& g = GlobalDataManager::instance();
  Json message = Json::object();
  message["type"] = kind.toStdString();
  message["position"] = {{"x", fraction(position.x() - g.offsetX, g.getDrawerWidth())},
                         {"y", fraction(position.y() - g.offsetY, g.getDrawerHeight())}};
  message["timestamp"] = timestamp;
  message["is_active"] = kind != QLatin1String("Exit");
  message["is_key_point"] = kind == QLatin1String("Move");
  return message;
}

void FWhiteBoardStatusLaser::_sendRemoteData(QPointF position, const QString& kind) {
  const std::string text =
      Utils::convertComplexMapToJson(buildMessage(position, kind, Utils::getCurrentTS()));
  if (s_.mars().session().laserPenSender) s_.mars().session().laserPenSender(text);
}

void FWhiteBoardStatusLaser::_resetTracking() {
  pointer_.lastPosition.reset();
  pointer_.timer.reset();
}

void FWhiteBoardStatusLaser::leaveLaserMode() {
  _sendRemoteData(pointer_.dot.position.value(), QStringLiteral("Exit"));
  _resetTracking();
}

void FWhiteBoardStatusLaser::hideDot() {
  pointer_.dot.clear();
  pointer_.isShown = false;
}

void FWhiteBoardStatusLaser::dispose() {
  pointer_.timer.reset();
  pointer_.dot.dispose();
}
