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
  double v = offsetPixels / extent;
  v = v >= 0 ? std::min(v, 1.0) : 0.0;  // also for a zero extent
  return QString::number(v, 'f', 4).toDouble();
}
}  // namespace

void FWhiteBoardStatusLaser::_handleCursorMovement(QPointF position, const QString& kind) {
  const bool shown = kind == QLatin1String("Enter") || kind == QLatin1String("Move");
  s_.isLocalLaserShown = shown;
  if (shown) {
    s_.localCursorController.addPoint(position);
    s_._updateCursor(QCursor(Qt::BlankCursor));
  } else {
    s_.localCursorController.clear();
    s_._updateCursor(QCursor(Qt::ArrowCursor));
  }
  if (kind == QLatin1String("Enter") || kind == QLatin1String("Exit")) {
    _sendRemoteData(position, kind);
    _resetTracking();
    return;
  }
  if (!s_.lastLaserPosition ||
      QLineF(*s_.lastLaserPosition, position).length() >= kMinMoveDistance) {
    _sendRemoteData(position, QStringLiteral("Move"));
    s_.lastLaserPosition = position;
  }
  // Where the pointer comes to rest reaches the peers too.
  s_.laserTimer = std::make_unique<QTimer>();
  s_.laserTimer->setSingleShot(true);
  FWhiteBoardStatusState* state = &s_;
  s_.laserTimer->callOnTimeout([state, position] {
    if (state->lastLaserPosition == position) return;
    FWhiteBoardStatusLaser(*state)._sendRemoteData(position, QStringLiteral("Move"));
    state->lastLaserPosition = position;
  });
  s_.laserTimer->start(kTrailingSendMs);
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
  if (s_.session.laserPenSender) s_.session.laserPenSender(text);
}

void FWhiteBoardStatusLaser::_resetTracking() {
  s_.lastLaserPosition.reset();
  s_.laserTimer.reset();
}

void FWhiteBoardStatusLaser::leaveLaserMode() {
  _sendRemoteData(s_.localCursorController.position.value(), QStringLiteral("Exit"));
  _resetTracking();
}
