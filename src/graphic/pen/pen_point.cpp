#include "graphic/pen/pen_point.h"

#include <algorithm>
#include <sstream>

#include "model/math_utils.h"

PenPoint PenPoint::clone() const { return PenPoint(eventTime, point, pressure.value_or(1.0), 1); }

double PenPoint::sentCoordinate(double v) {
  // k / 10^4 times 10^4 is not always k again: such a value would be cut a step further when
  // sent. Its own cut is a value that stays.
  double cut = MathUtils::keepDecimal(kSentDecimals, v);
  for (int i = 0; i < 4; ++i) {
    const double again = MathUtils::keepDecimal(kSentDecimals, cut);
    if (again == cut) break;
    cut = again;
  }
  return cut;
}

PenPoint PenPoint::asSent() const {
  PenPoint sent = *this;
  sent.point = QPointF(sentCoordinate(point.x()), sentCoordinate(point.y()));
  sent.pressure = pressure && *pressure > 0 ? std::min(*pressure, 1.0) : 1.0;
  return sent;
}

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
