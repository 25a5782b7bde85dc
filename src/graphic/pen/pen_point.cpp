#include "graphic/pen/pen_point.h"

#include <sstream>

PenPoint PenPoint::clone() const { return PenPoint(eventTime, point, pressure.value_or(1.0), 1); }

std::string PenPoint::toString() const {
  std::ostringstream out;
  out << "PenPoint{point=(" << point.x() << ", " << point.y() << "), eventTime=" << eventTime
      << ", pressure=";
  if (pressure)
    out << *pressure;
  else
    out << "null";
  out << ", toolType=" << toolType << "}";
  return out.str();
}
