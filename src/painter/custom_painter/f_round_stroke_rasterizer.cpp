#include "painter/custom_painter/f_round_stroke_rasterizer.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "painter/custom_painter/f_coverage_strip.h"

namespace {

// How far a flattened curve may stray from the curve, in device pixels.
constexpr double kRoundStrokeTolerance = 0.2;
// Narrower strokes are left to Qt: their coverage is mostly edge, where sampled distance and
// Qt's exact area part most.
constexpr double kRoundStrokeNarrowest = 1.5;
// Rows rasterised at once: bounds the scratch memory of a stroke that crosses the whole page,
// and each strip is blended only between the first and last column it covers.
constexpr int kRoundStrokeStripRows = 16;

struct RoundStrokeSegment {
  QPointF a, b;
};

// The device scale of a transform that keeps circles round, or 0.
double similarityScale(const QTransform& t) {
  if (t.type() > QTransform::TxRotate) return 0;
  const double sx = std::hypot(t.m11(), t.m12());
  const double sy = std::hypot(t.m21(), t.m22());
  if (!(sx > 0) || std::abs(sx - sy) > 1e-9 * sx) return 0;
  if (std::abs(t.m11() * t.m21() + t.m12() * t.m22()) > 1e-9 * sx * sx) return 0;
  return sx;
}

// A subpath whose points are all one point draws nothing, as with Qt's stroker.
void appendSegments(std::vector<RoundStrokeSegment>& out, const std::vector<QPointF>& points) {
  const bool dot = std::all_of(points.begin(), points.end(), [&](QPointF p) {
    return p.x() == points.front().x() && p.y() == points.front().y();
  });
  if (dot) return;
  for (size_t i = 1; i < points.size(); ++i) out.push_back({points[i - 1], points[i]});
}

// The path in device pixels as straight segments; false when a coordinate is not finite.
bool flattenedSegments(const QPainterPath& path, const QTransform& toDevice,
                       std::vector<RoundStrokeSegment>& out) {
  return FCoverageStrip::flattenSubpaths(
      path, toDevice, kRoundStrokeTolerance,
      [&out](std::vector<QPointF>& points) { appendSegments(out, points); });
}

// The share of a pixel row of unit width, centred at distance d from the centre line, that a
// band of half width r covers.
double bandCoverage(double d, double r) {
  return std::clamp(std::min(d + 0.5, r) - std::max(d - 0.5, -r), 0.0, 1.0);
}

// Where the row at height py (from the segment's start) crosses the capsule of reach around the
// segment from (0, 0) by d, as an interval of x from the start; empty when lo > hi.
struct RoundStrokeSpan {
  double lo = INFINITY, hi = -INFINITY;
  void unite(double a, double b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
};

RoundStrokeSpan capsuleSpan(QPointF d, double length, double py, double reach) {
  RoundStrokeSpan span;
  const auto disc = [&](double cx, double cy) {
    const double h = reach * reach - (py - cy) * (py - cy);
    if (h > 0) span.unite(cx - std::sqrt(h), cx + std::sqrt(h));
  };
  disc(0, 0);
  disc(d.x(), d.y());
  if (!(length > 0)) return span;
  // Between the ends: 0 <= u.q <= length and |n.q| < reach, each linear in x.
  const double ux = d.x() / length, uy = d.y() / length;
  double lo = -INFINITY, hi = INFINITY;
  const auto within = [&](double k, double c, double from, double to) {
    // from <= k * x + c <= to
    if (std::abs(k) < 1e-12) {
      if (c < from || c > to) hi = -INFINITY;
      return;
    }
    double a = (from - c) / k, b = (to - c) / k;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  within(ux, uy * py, 0, length);
  within(-uy, ux * py, -reach, reach);
  if (lo <= hi) span.unite(lo, hi);
  return span;
}

// Coverage (0..255) of the rows [top, top + rows) and columns [left, left + width) by the
// capsules of half width r, the largest at each pixel; the columns covered go into [first, last].
void rasterizeStrip(const std::vector<RoundStrokeSegment>& segments, double r, int left, int top,
                    int width, int rows, std::vector<uchar>& coverage, int& first, int& last) {
  first = left + width;
  last = left - 1;
  coverage.assign(size_t(width) * size_t(rows), 0);
  const double reach = r + 0.5;
  const double inner = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1;  // fully covered within
  for (const auto& s : segments) {
    const int y0 = std::max(top, int(std::floor(std::min(s.a.y(), s.b.y()) - reach)));
    const int y1 = std::min(top + rows - 1, int(std::floor(std::max(s.a.y(), s.b.y()) + reach)));
    if (y0 > y1) continue;
    const QPointF d = s.b - s.a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    const double length = std::sqrt(length2);
    const double inverse = length2 > 0 ? 1 / length2 : 0;
    for (int y = y0; y <= y1; ++y) {
      const double py = y + 0.5 - s.a.y();
      const RoundStrokeSpan span = capsuleSpan(d, length, py, reach);
      if (!(span.lo <= span.hi)) continue;
      // Pixel centres x + 0.5 inside the span.
      const int x0 = std::max(left, int(std::ceil(s.a.x() + span.lo - 0.5)));
      const int x1 = std::min(left + width - 1, int(std::floor(s.a.x() + span.hi - 0.5)));
      if (x0 > x1) continue;
      first = std::min(first, x0);
      last = std::max(last, x1);
      uchar* row = coverage.data() + size_t(y - top) * size_t(width) - left;
      for (int x = x0; x <= x1; ++x) {
        if (row[x] == 255) continue;
        const double px = x + 0.5 - s.a.x();
        const double t = std::clamp((px * d.x() + py * d.y()) * inverse, 0.0, 1.0);
        const double ex = px - t * d.x(), ey = py - t * d.y();
        const double e2 = ex * ex + ey * ey;
        if (e2 >= reach * reach) continue;
        const int c = e2 <= inner ? 255 : int(bandCoverage(std::sqrt(e2), r) * 255 + 0.5);
        if (c > row[x]) row[x] = uchar(c);
      }
    }
  }
}

}  // namespace

bool FRoundStrokeRasterizer::draw(QPainter& canvas, const QPainterPath& path, double width,
                                  const QColor& color) {
  QRect area = FCoverageStrip::drawableArea(canvas);
  if (!(width > 0) || area.isEmpty()) return false;
  const QTransform toDevice = canvas.deviceTransform();
  const double scale = similarityScale(toDevice);
  const double r = width * scale / 2;
  if (!(scale > 0) || !std::isfinite(r) || 2 * r < kRoundStrokeNarrowest) return false;
  // Scratch memory of this stroke only: kept per thread, it would stay as heap of the page.
  std::vector<RoundStrokeSegment> segments;
  if (!flattenedSegments(path, toDevice, segments)) return false;

  // Only the pixels the clip lets through, within the image.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& s : segments) {
    left = std::min({left, s.a.x(), s.b.x()});
    right = std::max({right, s.a.x(), s.b.x()});
    top = std::min({top, s.a.y(), s.b.y()});
    bottom = std::max({bottom, s.a.y(), s.b.y()});
  }
  if (segments.empty()) return true;
  const double reach = r + 1;
  const QRectF bound(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach));
  if (!(bound.left() < area.right() + 1 && bound.right() > area.left() &&
        bound.top() < area.bottom() + 1 && bound.bottom() > area.top()))
    return true;
  area &= bound.toAlignedRect();
  if (area.isEmpty()) return true;

  std::vector<uchar> coverage;
  FCoverageStrip::Blender blender(canvas, color);
  for (int y = area.top(); y <= area.bottom(); y += kRoundStrokeStripRows) {
    const int rows = std::min(kRoundStrokeStripRows, area.bottom() + 1 - y);
    int first = 0, last = -1;
    rasterizeStrip(segments, r, area.left(), y, area.width(), rows, coverage, first, last);
    blender.blend(coverage.data(), area.width(), area.left(), y, first - area.left(),
                  last - area.left(), rows);
  }
  return true;
}
