/*
 * Answers geometric questions about points, segments, circles, polygons and rectangles, and
 * converts matrices between pixel and relative translations. The functions keep no state, so they
 * can be called in any order. Both segment tests rest on cross(), whose sign tells on which side
 * of a line a point lies; _mult and direction are that product with different argument orders. The
 * rectangle helpers compare edges directly, because QRectF::contains also accepts points on the
 * right and bottom edges.
 */
#include "model/math_utils.h"

#include <QDebug>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
double cross(QPointF u, QPointF v) { return u.x() * v.y() - u.y() * v.x(); }
bool hasNaN(std::initializer_list<QPointF> ps) {
  return std::any_of(ps.begin(), ps.end(),
                     [](QPointF p) { return std::isnan(p.x()) || std::isnan(p.y()); });
}
}  // namespace

int MathUtils::truncatedToInt(double v) {
  if (!std::isfinite(v)) return 0;
  // Clamping must come before the cast, since converting an out-of-range double to int is
  // undefined. -3.7 gives -3 and 1e12 gives INT_MAX.
  return static_cast<int>(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

double MathUtils::_mult(QPointF p1, QPointF p2, QPointF p0) { return cross(p1 - p0, p2 - p0); }

bool MathUtils::_intersect3(QPointF a, QPointF b, QPointF c, QPointF d) {
  if (hasNaN({a, b, c, d})) return false;
  // Rejects segments whose bounding boxes lie apart. Collinear segments need this: their cross
  // products are all 0 and would pass both tests below even with a gap between them.
  if (std::max(a.x(), b.x()) < std::min(c.x(), d.x()) ||
      std::max(a.y(), b.y()) < std::min(c.y(), d.y()) ||
      std::min(a.x(), b.x()) > std::max(c.x(), d.x()) ||
      std::min(a.y(), b.y()) > std::max(c.y(), d.y()))
    return false;
  // The swapped argument order makes the product non-negative when c and d lie on different sides
  // of line a-b. For a(0,0), b(4,0), c(2,-1), d(2,1) both factors are 4, so the test passes.
  if (!(_mult(c, b, a) * _mult(b, d, a) >= 0)) return false;
  return _mult(a, d, c) * _mult(d, b, c) >= 0;
}

bool MathUtils::isPointInCircle(QPointF p, double cx, double cy, double r) {
  const double dx = cx - p.x(), dy = cy - p.y();
  return dx * dx + dy * dy <= r * r;  // NaN compares false
}

double MathUtils::direction(QPointF p, QPointF q, QPointF r) { return cross(q - p, r - p); }

// Checks only the bounding box of p-q, so r must already be known to be collinear: (1,3) passes
// for (0,0)-(4,4) without lying on it.
bool MathUtils::isOnSegment(QPointF p, QPointF q, QPointF r) {
  return std::min(p.x(), q.x()) <= r.x() && r.x() <= std::max(p.x(), q.x()) &&
         std::min(p.y(), q.y()) <= r.y() && r.y() <= std::max(p.y(), q.y());
}

bool MathUtils::doLinesIntersect(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  const double d1 = direction(p3, p4, p1), d2 = direction(p3, p4, p2);
  const double d3 = direction(p1, p2, p3), d4 = direction(p1, p2, p4);
  auto opposite = [](double u, double v) { return (u > 0 && v < 0) || (u < 0 && v > 0); };
  if (opposite(d1, d2) && opposite(d3, d4)) return true;
  if (d1 == 0 && isOnSegment(p3, p4, p1)) return true;
  if (d2 == 0 && isOnSegment(p3, p4, p2)) return true;
  if (d3 == 0 && isOnSegment(p1, p2, p3)) return true;
  if (d4 == 0 && isOnSegment(p1, p2, p4)) return true;
  return false;
}

bool MathUtils::rayCastingAlgorithm(QPointF point, const std::vector<QPointF>& polygon) {
  const size_t n = polygon.size();
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    const QPointF vi = polygon[i], vj = polygon[(i + 1) % n];
    // A vertex level with the ray counts as below it, so a ray through a shared vertex is not
    // counted twice where the outline crosses. Horizontal edges fail this test, which keeps the
    // division free of a zero divisor.
    if ((vi.y() > point.y()) != (vj.y() > point.y()) &&
        point.x() < (vj.x() - vi.x()) * (point.y() - vi.y()) / (vj.y() - vi.y()) + vi.x())
      ++count;
  }
  return count % 2 == 1;
}

double MathUtils::keepDecimal(int n, double x) {
  if (!std::isfinite(x)) return 0;
  const double f = std::trunc(std::pow(10.0, n));
  const double scaled = x * f;
  // Beyond 2^53 a double has no fraction left to cut.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return x;
  // For n = 2 and x = -1.239, f is 100, scaled is -123.9 and the result is -1.23.
  return std::trunc(scaled) / f;
}

// Only the translation depends on the size: 100 pixels at width 400 become 0.25. A zero size
// cannot be divided by and gives the identity, dropping the linear part too.
Matrix4 MathUtils::absoluteToRelativeMatrix(const Matrix4& m, double sx, double sy) {
  if (sx == 0 || sy == 0) return Matrix4::identity();
  Matrix4 r = m;
  r[12] = m[12] / sx;
  r[13] = m[13] / sy;
  return r;
}

Matrix4 MathUtils::relativeToAbsoluteMatrix(const Matrix4& m, double sx, double sy) {
  Matrix4 r = m;
  r[12] = m[12] * sx;
  r[13] = m[13] * sy;
  return r;
}

Matrix4 MathUtils::getReverseMatrix(const Matrix4& m) {
  if (auto inv = m.inverted()) return *inv;
  qDebug().noquote() << "Matrix invert error: " + QStringLiteral("Matrix is singular");
  return Matrix4::identity();
}

bool MathUtils::rectContains(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool MathUtils::rectsOverlap(const QRectF& a, const QRectF& b) {
  if (a.right() <= b.left() || b.right() <= a.left()) return false;
  if (a.bottom() <= b.top() || b.bottom() <= a.top()) return false;
  return true;
}

bool MathUtils::rectIsEmpty(const QRectF& r) {
  return r.left() >= r.right() || r.top() >= r.bottom();
}

QRectF MathUtils::rectExpandToInclude(const QRectF& a, const QRectF& b) {
  return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

QRectF MathUtils::boundsOf(std::span<const QPointF> points) {
  if (points.empty()) return QRectF();
  // Starting from the first point, not from 0, keeps the origin out of the bounds.
  double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}
