#include "painter/custom_painter/path_dash_cutter.h"

#include <QLineF>
#include <QPolygonF>
#include <cmath>

namespace {
// A dash pattern finer than this many pieces along one path is not worth drawing piecewise.
constexpr double kMaxPieces = 1e6;
}  // namespace

QPainterPath PathDashCutter::dash(const QPainterPath& path, double drawn, double skipped) {
  const double period = drawn + skipped;
  if (!(drawn > 0) || !(skipped >= 0) || !std::isfinite(period)) return path;
  if (path.length() / period > kMaxPieces) return path;

  QPainterPath out;
  bool isDrawn = true;
  double left = drawn;  // length left in the present stretch
  for (const QPolygonF& polygon : path.toSubpathPolygons()) {
    for (int i = 1; i < polygon.size(); ++i) {
      QLineF segment(polygon[i - 1], polygon[i]);
      double length = segment.length();
      double at = 0;
      while (length - at > 0) {
        const double step = std::min(left, length - at);
        if (isDrawn) {
          out.moveTo(segment.pointAt(at / length));
          out.lineTo(segment.pointAt((at + step) / length));
        }
        at += step;
        left -= step;
        if (left <= 0) {
          isDrawn = !isDrawn;
          left = isDrawn ? drawn : skipped;
        }
      }
    }
  }
  return out;
}
