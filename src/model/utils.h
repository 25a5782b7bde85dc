#pragma once

#include <QColor>
#include <QDebug>
#include <QPointF>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/json_types.h"

// Time stamps, typed JSON reads with defaults, JSON text and the distance of points.
class Utils {
 public:
  static int64_t getCurrentTS();

  // Typed read: the default when the map, the key or the value is missing or null; conversions
  // between numbers (a real truncated to an integer), any value to text; a failed conversion logs
  // and gives the default. Supported T: int, int64_t, double, bool, std::string, Json (a map),
  // std::vector<Json> (a list of maps).
  template <typename T>
  static T getValue(const Json* map, const std::string& key, T def);
  template <typename T>
  static T getValue(const Json& map, const std::string& key, T def) {
    return getValue<T>(&map, key, std::move(def));
  }

  // Numbers only: an integer (truncated, range-checked) or a real; empty otherwise.
  template <typename T>
  static std::optional<T> _convertNumber(const Json& value);

  // Compact JSON text; never throws (invalid UTF-8 is replaced).
  static std::string convertComplexMapToJson(const Json& map);

  // "#RRGGBB", upper case, alpha dropped: how colours travel in graphics.
  static std::string colorToHex(const QColor& c);
  // "#AARRGGBB", upper case: how colours travel in backgrounds.
  static std::string colorToHex8(const QColor& c);
  // The one rule for a colour text from peers, props and recolours: every "#" and "0x" removed,
  // six digits get alpha FF, then base 16 (up to 16 digits); the low 32 bits are AARRGGBB. Empty
  // when not hexadecimal.
  static std::optional<QColor> hexToColor(const std::string& text);
  // The host's rule for a tool colour: an optional "#" and exactly 3, 6 or 8 hexadecimal digits:
  // RGB doubled, RRGGBB opaque, AARRGGBB. Empty otherwise.
  static std::optional<QColor> colorOfHostText(const std::string& text);

  // A real as the peers' runtime prints it: shortest round trip, at least one decimal ("14.0").
  static std::string doubleToString(double v);

  // Distance; points with all coordinates <= 1 are normalised and scaled by the drawer size.
  static double distanceOf(QPointF a, QPointF b);

  // Text form of any JSON value (numbers in decimal, texts as they are).
  static std::string textOf(const Json& v);
};

template <typename T>
std::optional<T> Utils::_convertNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    return value.get<double>();
  } else {
    if (value.is_number_integer()) {
      if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(u);
      }
      const auto i = value.get<int64_t>();
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
        return std::nullopt;
      return static_cast<T>(i);
    }
    const double d = std::trunc(value.get<double>());
    // Out of range or not finite: converting would be undefined.
    static_assert(std::is_signed_v<T>, "signed integers only");
    // -min is a power of two, exact as a double; max may round up to it.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    if (!(d >= lo && d < -lo)) return std::nullopt;
    return static_cast<T>(d);
  }
}

template <typename T>
T Utils::getValue(const Json* map, const std::string& key, T def) {
  if (map == nullptr || !map->is_object()) return def;
  const auto it = map->find(key);
  if (it == map->end() || it->is_null()) return def;
  const Json& v = *it;
  auto fail = [&](const char* why) {
    qDebug().noquote() << QString::fromUtf8(why) << QString::fromStdString(key);
    return def;
  };
  if constexpr (std::is_same_v<T, bool>) {
    return v.is_boolean() ? v.get<bool>() : def;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string() ? v.get<std::string>() : textOf(v);
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (auto n = _convertNumber<T>(v)) return *n;
    return fail("无法转换为指定的数值类型");
  } else if constexpr (std::is_same_v<T, std::vector<Json>>) {
    if (!v.is_array()) return def;
    std::vector<Json> out;
    for (const auto& e : v) {
      if (!e.is_object()) return fail("list item is not a map:");
      out.push_back(e);
    }
    return out;
  } else if constexpr (std::is_same_v<T, Json>) {
    return v.is_object() ? v : def;
  } else {
    static_assert(!sizeof(T), "unsupported type for Utils::getValue");
  }
}
