/*
 * Supplies time stamps, colour and JSON text conversions, and a distance measure. The two colour
 * parsers follow different rules: hexToColor strips its prefixes and reads one number, while
 * colorOfHostText checks the length and each digit. distanceOf is the one function here that
 * depends on shared state, the drawer size in GlobalDataManager.
 */
#include "model/utils.h"

#include <array>
#include <charconv>
#include <chrono>

#include "model/global_data_manager.h"

int64_t Utils::getCurrentTS() {
  using namespace std::chrono;
  // Gives milliseconds since the epoch. The system clock can be adjusted, so later calls may
  // return smaller values.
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

namespace {

void removeAllOf(std::string& s, const std::string& what) {
  // The search resumes at the cut because the remaining text has moved there. The text to remove
  // must not be empty, or the loop would not end.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
    s.erase(at, what.size());
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<QColor> Utils::hexToColor(const std::string& text) {
  std::string s = text;
  removeAllOf(s, "#");
  removeAllOf(s, "0x");
  // "#1A2B3C" becomes "FF1A2B3C", which is opaque. Other lengths are not padded, so "F00" reads as
  // 00000F00, with alpha 0 and green 15.
  if (s.size() == 6) s = "FF" + s;
  // Up to 64 bits parse; only the low 32 carry the colour.
  if (s.empty() || s.size() > 16) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  // Requiring the parse to reach the end rejects text with a valid start, such as "12GG".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

std::optional<QColor> Utils::colorOfHostText(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
  std::array<int, 8> v{};
  for (size_t i = 0; i < digits.size(); ++i) {
    v[i] = hexDigit(digits[i]);
    if (v[i] < 0) return std::nullopt;
  }
  switch (digits.size()) {
    case 3:
      // Multiplying by 17 doubles the digit: F gives 15 * 17 = 255, the same as FF.
      return QColor(v[0] * 17, v[1] * 17, v[2] * 17);
    case 6:
      return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    default:
      // Alpha comes first in the text but last in QColor: "80FF0000" is red 255 with alpha 128.
      return QColor(v[2] * 16 + v[3], v[4] * 16 + v[5], v[6] * 16 + v[7], v[0] * 16 + v[1]);
  }
}

std::string Utils::doubleToString(double v) { return Json(v).dump(); }

double Utils::distanceOf(QPointF a, QPointF b) {
  double dx = b.x() - a.x(), dy = b.y() - a.y();
  // With a drawer 800 wide, (0,0) to (0.5,0) measures 400. A single coordinate above 1 leaves both
  // points unscaled.
  if (a.x() <= 1 && a.y() <= 1 && b.x() <= 1 && b.y() <= 1) {
    auto& g = GlobalDataManager::instance();
    dx *= g.getDrawerWidth();
    dy *= g.getDrawerHeight();
  }
  return std::sqrt(dx * dx + dy * dy);
}

std::string Utils::textOf(const Json& v) {
  // Texts bypass dump, which would add quotes and escapes.
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}
