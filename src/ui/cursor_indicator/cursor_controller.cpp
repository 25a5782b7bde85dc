/*
 * Turns laser messages from text into values of visible and position. addData checks and parses
 * the text and emits message; _processData acts on it only between startListening and dispose. A
 * move sets the dot from its fractions and the current drawer size, and a key point also fills
 * glidePoints, which glideTimer_ then plays back one per tick. Exceptions end the handling of that
 * one message, but values set before the throw stay.
 */
#include "ui/cursor_indicator/cursor_controller.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/global_data_manager.h"
#include "model/json_limits.h"

namespace {

// A fraction of the drawing area; what lies outside (or is not finite) is pulled to the edge.
double clampFraction(double v) {
  // The negated test also catches NaN, which fails every comparison: NaN and -0.2 give 0, while
  // 1.7 and infinity give 1.
  if (!(v >= 0)) return 0;
  return std::min(v, 1.0);
}

struct DroppedMessage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const Json& field(const Json& data, const char* key) {
  const auto it = data.find(key);
  if (it == data.end()) throw DroppedMessage(std::string("missing ") + key);
  return *it;
}

}  // namespace

CursorController::CursorController() {
  connect(&glideTimer_, &QTimer::timeout, this, [this] {
    // glideShown_ is the index of the next point to show. The tick after the last point finds none
    // left and stops the timer.
    if (glideShown_ < glidePoints.size()) {
      position.setValue(glidePoints[glideShown_++]);
    } else {
      glideTimer_.stop();
    }
  });
}

void CursorController::startListening() {
  // The unique connection keeps a repeated call from handling each message twice.
  connect(this, &CursorController::message, this, &CursorController::_processData,
          Qt::UniqueConnection);
}

void CursorController::addData(const std::string& text) {
  if (disposed_) return;
  try {
    // Depth is checked on the raw text, before the parser builds anything from it.
    if (!jsonNestsWithin(text)) throw std::invalid_argument("nested too deep");
    Json data = Json::parse(text);
    if (!data.is_object()) {
      throw std::invalid_argument(std::string("type '") + data.type_name() +
                                  "' is not a subtype of type 'Map'");
    }
    emit message(data);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Error parsing JSON: ") + QString::fromUtf8(e.what());
  }
}

void CursorController::updateCursorPosition(double width, double height) {
  position.setValue(QPointF(normalisedPosition.x() * width, normalisedPosition.y() * height));
}

void CursorController::dispose() {
  disposed_ = true;
  stopGlide();
  disconnect(this, &CursorController::message, this, &CursorController::_processData);
}

void CursorController::stopGlide() {
  glideTimer_.stop();
  glidePoints.clear();
  glideShown_ = 0;
}

void CursorController::_processData(const Json& data) {
  try {
    const Json& type = field(data, "type");
    const Json& active = field(data, "is_active");
    const Json& pos = field(data, "position");
    const Json& ts = field(data, "timestamp");
    // An unsigned value above INT64_MAX would not survive the later conversion to int64_t, so it
    // is refused here.
    if (!type.is_string() || !active.is_boolean() || !pos.is_object() || !ts.is_number_integer() ||
        (ts.is_number_unsigned() && ts.get<uint64_t>() > uint64_t(INT64_MAX))) {
      throw DroppedMessage("wrongly typed field");
    }
    const auto kind = type.get<std::string>();
    const bool isActive = active.get<bool>();
    // Applied before the type is looked at: a well-formed message of another type still shows or
    // hides the dot, and an inactive move only hides it.
    visible.setValue(isActive);

    if (kind == "Move" && isActive) {
      const Json& x = field(pos, "x");
      const Json& y = field(pos, "y");
      // Only JSON floats pass: 1.0 is accepted, the integer 1 is not.
      if (!x.is_number_float() || !y.is_number_float()) throw DroppedMessage("position");
      normalisedPosition = QPointF(clampFraction(x.get<double>()), clampFraction(y.get<double>()));
      const auto& g = GlobalDataManager::instance();
      const QPointF target(normalisedPosition.x() * g.getDrawerWidth(),
                           normalisedPosition.y() * g.getDrawerHeight());
      position.setValue(target);

      bool isKeyPoint = false;
      // Absent or null means an ordinary move.
      if (const auto it = data.find("is_key_point"); it != data.end() && !it->is_null()) {
        if (!it->is_boolean()) throw DroppedMessage("is_key_point");
        isKeyPoint = it->get<bool>();
      }
      if (isKeyPoint) {
        glideTimer_.stop();
        if (lastKeyPoint) _interpolatePoints(*lastKeyPoint, target);
        lastKeyPoint = target;
      }
      const int64_t stamp = ts.get<int64_t>();
      if (lastTimestamp) {
        // In doubles: two stamps from the far ends of the range must not overflow.
        const double dt = (double(stamp) - double(*lastTimestamp)) / 1000;
        if (dt > 0) speed = (lastKeyPoint ? _calculateDistance(*lastKeyPoint, target) : 0) / dt;
      }
      lastTimestamp = stamp;
    } else if (kind == "Exit") {
      visible.setValue(false);
      stopGlide();
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("laser message dropped: ") + QString::fromUtf8(e.what());
  }
}

void CursorController::_interpolatePoints(QPointF from, QPointF to) {
  glidePoints.clear();
  glideShown_ = 0;
  const double d = _calculateDistance(from, to);
  // One inner point per 10 pixels, from 3 to 10, then the end point itself. For 20 pixels, 2 is
  // raised to 3, giving points at 5, 10, 15 and 20; at 300 pixels per second the period is 20 /
  // 300 * 1000 / 4, rounded to 17 ms.
  const int n = static_cast<int>(std::clamp(std::round(d / 10), 3.0, 10.0));
  for (int i = 1; i <= n; ++i) glidePoints.push_back(from + (to - from) * i / (n + 1));
  glidePoints.push_back(to);
  glideTimer_.stop();
  const double v = speed > 0 ? speed : kDefaultSpeed;
  const double period = std::round(d / v * 1000 / (n + 1));
  // A peer's clock decides v: keep the period a sane timer interval.
  const int ms = period >= 1 ? static_cast<int>(std::min(period, double(kMaxGlideStepMs))) : 1;
  glideTimer_.start(ms);
}

double CursorController::_calculateDistance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}
