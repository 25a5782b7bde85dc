#pragma once

#include <QPointF>
#include <cstdint>
#include <optional>
#include <string>

// One sample of a pen stroke, in normalised board coordinates.
class PenPoint {
 public:
  PenPoint() = default;
  PenPoint(int64_t eventTime, QPointF point, std::optional<double> pressure = std::nullopt,
           int toolType = 1)
      : eventTime(eventTime), point(point), pressure(pressure), toolType(toolType) {}

  // A copy that always carries a pressure (1.0 when the source has none) and tool type 1.
  PenPoint clone() const;
  std::string toString() const;

  int64_t eventTime = 0;
  QPointF point;
  std::optional<double> pressure;
  int toolType = 1;
};
