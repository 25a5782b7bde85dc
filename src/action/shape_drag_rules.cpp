/*
 * Computes shape corners and sizes from the two points of a drag. Points are fractions of the
 * drawer; shapes that need true proportions are scaled to pixels, built there and divided back,
 * while the others work on the fractions directly. The size checks run the other way: sides scales
 * the corners and measures them, and perimeter and isBelow add up or compare its results.
 */
#include "action/shape_drag_rules.h"

#include <algorithm>
#include <cmath>

#include "model/global_data_manager.h"

namespace {

// cos(pi / 5) and the pentagon's angle steps, as the rule states them.
constexpr double kPiOver5 = 0.6283185307179586;
constexpr double kTwoPiOver5 = 1.2566370614359172;
constexpr double kHalfPi = 1.5707963267948966;

}  // namespace

QSizeF ShapeDragRules::drawerSize() {
  const auto& g = GlobalDataManager::instance();
  return QSizeF(double(g.getDrawerWidth()), double(g.getDrawerHeight()));
}

QRectF ShapeDragRules::capsuleRect(QPointF s, QPointF e) {
  const double left = std::min(s.x(), e.x());
  const double top = std::min(s.y(), e.y());
  return QRectF(left, top, std::abs(s.x() - e.x()), std::abs(s.y() - e.y()));
}

ShapeCircle ShapeDragRules::circle(QPointF s, QPointF e, QSizeF drawer) {
  const double w = drawer.width();
  const double h = drawer.height();
  const double px = (s.x() - e.x()) * w;
  const double py = (s.y() - e.y()) * h;
  ShapeCircle c;
  // Half the drag's pixel length over the smaller drawer side: on an 800 x 600 drawer, a drag from
  // (0.25, 0.5) to (0.75, 0.5) is 400 pixels long, so the radius is 200 / 600, about 0.333.
  c.radius = 0.5 * std::sqrt(px * px + py * py) / std::min(w, h);
  c.center = QPointF((s.x() + e.x()) * 0.5, (s.y() + e.y()) * 0.5);
  return c;
}

std::vector<QPointF> ShapeDragRules::hexagon(QPointF s, QPointF e) {
  const double dx = e.x() - s.x();
  const double dy = e.y() - s.y();
  // The side vertices reach beyond the drag: from (0.2, 0.2) to (0.4, 0.4) they lie at x = 0.5 and
  // x = 0.1.
  return {QPointF(s.x(), s.y()),
          QPointF(s.x() + dx, s.y()),
          QPointF(s.x() + 1.5 * dx, s.y() + 0.5 * dy),
          QPointF(s.x() + dx, s.y() + dy),
          QPointF(s.x(), s.y() + dy),
          QPointF(s.x() - 0.5 * dx, s.y() + 0.5 * dy)};
}

std::vector<QPointF> ShapeDragRules::parallelogram(QPointF s, QPointF e) {
  // k keeps the sign of the drag, so a leftward drag mirrors the slant.
  const double k = 0.2 * (e.x() - s.x());
  return {QPointF(s.x(), s.y()), QPointF(s.x() - k, e.y()), QPointF(e.x(), e.y()),
          QPointF(e.x() + k, s.y())};
}

std::vector<QPointF> ShapeDragRules::pentagon(QPointF s, QPointF e, QSizeF drawer) {
  const double w = drawer.width();
  const double h = drawer.height();
  const QPointF a(s.x() * w, s.y() * h);
  const QPointF b(e.x() * w, e.y() * h);
  // The drag's length is twice the distance from centre to side, r cos(pi / 5): 100 pixels give r
  // of about 61.8.
  const double r = distance(a, b) / (2 * std::cos(kPiOver5));
  // y grows downwards, so the centre lies below s, and the first angle, a quarter turn back, lands
  // on s again.
  const QPointF c(a.x(), a.y() + r);
  std::vector<QPointF> out;
  out.reserve(5);
  for (int i = 0; i < 5; ++i) {
    const double theta = i * kTwoPiOver5 - kHalfPi;
    out.emplace_back((c.x() + r * std::cos(theta)) / w, (c.y() + r * std::sin(theta)) / h);
  }
  return out;
}

std::vector<QPointF> ShapeDragRules::square(QPointF s, QPointF e, QSizeF drawer) {
  const double w = drawer.width();
  const double h = drawer.height();
  const double a = s.x() * w, b = s.y() * h, c = e.x() * w, d = e.y() * h;
  const double dw = std::abs(a - c);
  const double dh = std::abs(b - d);
  const double side = dw > dh ? dw : dh;
  // A drag to the left or upwards shifts the origin by the whole side, which keeps s a corner:
  // from pixel (300, 300) to (200, 260) the side is 100 and the top left is (200, 200).
  const double left = a > c ? a - side : a;
  const double top = b > d ? b - side : b;
  return {QPointF(left / w, top / h), QPointF((left + side) / w, top / h),
          QPointF((left + side) / w, (top + side) / h), QPointF(left / w, (top + side) / h)};
}

std::vector<QPointF> ShapeDragRules::rhombus(QPointF s, QPointF e) {
  const double dx = e.x() - s.x();
  const double dy = e.y() - s.y();
  return {QPointF(s.x(), s.y()), QPointF(s.x() - dx, s.y() + 0.5 * dy), QPointF(s.x(), e.y()),
          QPointF(s.x() + dx, s.y() + 0.5 * dy)};
}

std::vector<QPointF> ShapeDragRules::triangle(QPointF s, QPointF e) {
  const double dx = e.x() - s.x();
  return {QPointF(s.x(), s.y()), QPointF(e.x(), e.y()), QPointF(s.x() - dx, e.y())};
}

double ShapeDragRules::distance(QPointF a, QPointF b) {
  const double dx = a.x() - b.x();
  const double dy = a.y() - b.y();
  return std::sqrt(dx * dx + dy * dy);
}

std::vector<double> ShapeDragRules::sides(const std::vector<QPointF>& corners, double sx,
                                          double sy) {
  std::vector<double> out;
  const size_t n = corners.size();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const QPointF& p = corners[i];
    const QPointF& q = corners[(i + 1) % n];
    out.push_back(distance(QPointF(p.x() * sx, p.y() * sy), QPointF(q.x() * sx, q.y() * sy)));
  }
  return out;
}

double ShapeDragRules::perimeter(const std::vector<QPointF>& corners, double sx, double sy) {
  double sum = 0;
  for (double side : sides(corners, sx, sy)) sum += side;
  return sum;
}

bool ShapeDragRules::isBelow(double value, double minimum) {
  // NaN compares false with any minimum, so the finite test has to catch it.
  return !std::isfinite(value) || value < minimum;
}

bool ShapeDragRules::isBelow(const std::vector<QPointF>& corners, double sx, double sy,
                             double minSide, double minPerimeter) {
  double sum = 0;
  // An empty corner list skips the loop and is judged by its zero sum alone.
  for (double side : sides(corners, sx, sy)) {
    if (isBelow(side, minSide)) return true;
    sum += side;
  }
  return isBelow(sum, minPerimeter);
}
