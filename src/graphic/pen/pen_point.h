#pragma once

#include <QPointF>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// An optional pressure in the space of a double: a stroke keeps millions of samples, and
// std::optional<double> would add eight bytes of padding to each. Not-a-number stands for none.
class PenPressure {
 public:
  PenPressure() = default;
  PenPressure(std::nullopt_t) {}
  PenPressure(double v) : value_(v) {}
  PenPressure(const std::optional<double>& v) : value_(v.value_or(kNone)) {}

  bool has_value() const { return !std::isnan(value_); }
  explicit operator bool() const { return has_value(); }
  double operator*() const { return value_; }
  double value_or(double fallback) const { return has_value() ? value_ : fallback; }
  operator std::optional<double>() const {
    return has_value() ? std::optional<double>(value_) : std::nullopt;
  }
  bool operator==(const PenPressure& other) const {
    return has_value() == other.has_value() && (!has_value() || value_ == other.value_);
  }

 private:
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  double value_ = kNone;
};

// One sample of a pen stroke, in normalised board coordinates.
class PenPoint {
 public:
  PenPoint() = default;
  PenPoint(int64_t eventTime, QPointF point, PenPressure pressure = std::nullopt, int toolType = 1)
      : eventTime(eventTime), point(point), pressure(pressure), toolType(toolType) {}

  // A copy that always carries a pressure (1.0 when the source has none) and tool type 1.
  PenPoint clone() const;

  // Decimals a coordinate keeps on the wire (cut toward zero).
  static constexpr int kSentDecimals = 4;
  // The coordinate cut to the wire's decimals, and one that cutting again keeps as it is: what
  // the wire then carries is the value itself.
  static double sentCoordinate(double v);
  // The sample as every peer reads it back: its point on the wire's grid and a pressure in
  // (0, 1], none or one not above 0 being read as 1.0. The time and tool type stay.
  PenPoint asSent() const;
  std::string toString() const;

  int64_t eventTime = 0;
  QPointF point;
  PenPressure pressure;
  int toolType = 1;
};
