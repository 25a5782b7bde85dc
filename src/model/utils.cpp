#include "model/utils.h"

#include <chrono>

#include "model/global_data_manager.h"

int64_t Utils::getCurrentTS() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

std::string Utils::convertComplexMapToJson(const Json& map) {
  return map.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Utils::colorToHex(const QColor& c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper()
      .toStdString();
}

std::string Utils::colorToHex8(const QColor& c) {
  return QStringLiteral("#%1%2%3%4")
      .arg(c.alpha(), 2, 16, QLatin1Char('0'))
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper()
      .toStdString();
}

std::optional<QColor> Utils::hexToColor(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.remove(QLatin1Char('#'));
  s.remove(QStringLiteral("0x"));
  if (s.length() == 6) s.prepend(QStringLiteral("FF"));
  if (s.isEmpty() || s.length() > 8) return std::nullopt;
  bool ok = false;
  const uint argb = s.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return QColor::fromRgba(argb);
}

std::string Utils::doubleToString(double v) { return Json(v).dump(); }

double Utils::distanceOf(QPointF a, QPointF b) {
  double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (a.x() <= 1 && a.y() <= 1 && b.x() <= 1 && b.y() <= 1) {
    auto& g = GlobalDataManager::instance();
    dx *= g.getDrawerWidth();
    dy *= g.getDrawerHeight();
  }
  return std::sqrt(dx * dx + dy * dy);
}

std::string Utils::textOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}
