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
  s_.laser.isShown = shown;
  if (shown) {
    s_.laser.dot.addPoint(position);
    s_._updateCursor(QCursor(Qt::BlankCursor));
  } else {
    s_.laser.dot.clear();
    s_._updateCursor(QCursor(Qt::ArrowCursor));
  }
  if (kind == QLatin1String("Enter") || kind == QLatin1String("Exit")) {
    _sendRemoteData(position, kind);
    _resetTracking();
    return;
  }
  if (!s_.laser.lastPosition ||
      QLineF(*s_.laser.lastPosition, position).length() >= kMinMoveDistance) {
    _sendRemoteData(position, QStringLiteral("Move"));
    s_.laser.lastPosition = position;
  }
  // Where the pointer comes to rest reaches the peers too.
  s_.laser.timer = std::make_unique<QTimer>();
  s_.laser.timer->setSingleShot(true);
  FWhiteBoardStatusState* state = &s_;
  s_.laser.timer->callOnTimeout([state, position] {
    if (state->laser.lastPosition == position) return;
    FWhiteBoardStatusLaser(*state)._sendRemoteData(position, QStringLiteral("Move"));
    state->laser.lastPosition = position;
  });
  s_.laser.timer->start(kTrailingSendMs);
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
  s_.laser.lastPosition.reset();
  s_.laser.timer.reset();
}

void FWhiteBoardStatusLaser::leaveLaserMode() {
  _sendRemoteData(s_.laser.dot.position.value(), QStringLiteral("Exit"));
  _resetTracking();
}
