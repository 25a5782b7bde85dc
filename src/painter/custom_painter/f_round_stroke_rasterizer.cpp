#include "painter/custom_painter/f_round_stroke_rasterizer.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "painter/custom_painter/f_coverage_strip.h"

namespace {

// How far a flattened curve may stray from the curve, in device pixels.
constexpr double kRoundStrokeTolerance = 0.2;
// Qt draws a stroke at most this wide in device pixels as a cosmetic line (see
// rasterizeHairlineStrip), a wider one as the exact area of its outline.
constexpr double kRoundStrokeHairline = 1.0;
// Rows rasterised at once: bounds the scratch memory of a stroke that crosses the whole page,
// and each strip is blended only between the first and last column it covers.
constexpr int kRoundStrokeStripRows = 16;

struct RoundStrokeSegment {
  QPointF a, b;
  bool startsSubpath = false, endsSubpath = false;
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

// A subpath whose points are all one point draws nothing, as with Qt's stroker. Segments of no
// length are left out: their point is the end of a neighbour, whose capsule holds theirs.
void appendSegments(std::vector<RoundStrokeSegment>& out, const std::vector<QPointF>& points) {
  const size_t from = out.size();
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].x() != points[i - 1].x() || points[i].y() != points[i - 1].y())
      out.push_back({points[i - 1], points[i]});
  if (out.size() == from) return;
  out[from].startsSubpath = true;
  out.back().endsSubpath = true;
}

// The path in device pixels as straight segments; false when a coordinate is not finite.
bool flattenedSegments(const QPainterPath& path, const QTransform& toDevice,
                       std::vector<RoundStrokeSegment>& out) {
  return FCoverageStrip::flattenSubpaths(
      path, toDevice, kRoundStrokeTolerance,
      [&out](std::vector<QPointF>& points) { appendSegments(out, points); });
}

// The share of a pixel row of unit width, centred at distance d from the centre line, that a
// band of half width r covers. Qt's exact area differs from it at a slant by less than its own
// joins and flattening do, and costs far more.
double bandCoverage(double d, double r) {
  return std::clamp(std::min(d + 0.5, r) - std::max(d - 0.5, -r), 0.0, 1.0);
}

// Into the coverage of the rows [top, top + rows) and columns [left, left + width): the capsules
// of half width r, the largest at each pixel; [first, last] widens to the columns covered.
void rasterizeBandStrip(const std::vector<RoundStrokeSegment>& segments, double r, int left,
                        int top, int width, int rows, std::vector<uchar>& coverage, int& first,
                        int& last) {
  const double reach = r + 0.5;
  const double inner = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1;  // fully covered within
  for (const auto& s : segments) {
    const double minY = std::min(s.a.y(), s.b.y()), maxY = std::max(s.a.y(), s.b.y());
    const int y0 = std::max(top, int(std::floor(minY - reach)));
    const int y1 = std::min(top + rows - 1, int(std::floor(maxY + reach)));
    if (y0 > y1) continue;
    const double minX = std::min(s.a.x(), s.b.x()), maxX = std::max(s.a.x(), s.b.x());
    // Segments left or right of the columns reach none of them.
    if (maxX + reach + 1 < left || minX - reach - 1 > left + width) continue;
    const QPointF d = s.b - s.a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    const double inverse = length2 > 0 ? 1 / length2 : 0;
    for (int y = y0; y <= y1; ++y) {
      const double cy = y + 0.5;
      const double py = cy - s.a.y();
      // The columns within reach of the segment's box at this row hold every pixel centre its
      // capsule covers there; the distance below decides each. Cheaper than the exact chord,
      // which a short segment under a wide pen barely narrows.
      const double dy = cy < minY ? minY - cy : cy > maxY ? cy - maxY : 0;
      if (dy >= reach) continue;
      const double h = dy > 0 ? std::sqrt(reach * reach - dy * dy) : reach;
      const int x0 = std::max(left, int(std::ceil(minX - h - 0.5)));
      const int x1 = std::min(left + width - 1, int(std::floor(maxX + h - 0.5)));
      if (x0 > x1) continue;
      uchar* row = coverage.data() + size_t(y - top) * size_t(width) - left;
      for (int x = x0; x <= x1; ++x) {
        if (row[x] == 255) continue;
        const double px = x + 0.5 - s.a.x();
        const double t = std::clamp((px * d.x() + py * d.y()) * inverse, 0.0, 1.0);
        const double ex = px - t * d.x(), ey = py - t * d.y();
        const double e2 = ex * ex + ey * ey;
        if (e2 >= reach * reach) continue;
        const int c = e2 <= inner ? 255 : int(bandCoverage(std::sqrt(e2), r) * 255 + 0.5);
        if (c > row[x]) {
          row[x] = uchar(c);
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
  }
}

// Qt's cosmetic line, which it draws for a stroke at most a device pixel wide: along the
// segment's major axis, every pixel column (row) it passes takes the stroke's width as coverage,
// shared by the two pixels nearest to the line across it. A subpath's ends reach half a pixel
// further, and Qt steps the line across from there, so its cross position is then half a pixel
// off. The other ends reach as far too, so that joins stay full where Qt blends two partial
// columns; overlaps take the larger coverage, as in rasterizeBandStrip.
void rasterizeHairlineStrip(const std::vector<RoundStrokeSegment>& segments, double width, int left,
                            int top, int columns, int rows, std::vector<uchar>& coverage,
                            int& first, int& last) {
  const auto put = [&](int x, int y, double share) {
    if (x < left || x >= left + columns || y < top || y >= top + rows) return;
    const int c = int(share * width * 255 + 0.5);
    uchar& pixel = coverage[size_t(y - top) * size_t(columns) + size_t(x - left)];
    if (c <= pixel) return;
    pixel = uchar(c);
    first = std::min(first, x);
    last = std::max(last, x);
  };
  for (const auto& s : segments) {
    const bool steep = std::abs(s.b.y() - s.a.y()) > std::abs(s.b.x() - s.a.x());
    // (u, v): along the major axis and across it, u rising.
    QPointF from = steep ? QPointF(s.a.y(), s.a.x()) : s.a;
    QPointF to = steep ? QPointF(s.b.y(), s.b.x()) : s.b;
    bool capped = s.startsSubpath;
    if (from.x() > to.x()) {
      std::swap(from, to);
      capped = s.endsSubpath;
    }
    const double slope = (to.y() - from.y()) / (to.x() - from.x());
    const double shift = !capped ? 0 : from.x() - std::floor(from.x()) < 0.5 ? 0.5 : -0.5;
    const double start = from.x() - 0.5, end = to.x() + 0.5;
    // Only the steps that can reach the strip (a pixel beyond on each side), clamped before
    // they become integers.
    double lowest = steep ? top - 1 : left - 1, highest = steep ? top + rows : left + columns;
    if (!steep && slope != 0) {
      const double ua = from.x() + (top - 2 - from.y()) / slope;
      const double ub = from.x() + (top + rows + 2 - from.y()) / slope;
      lowest = std::max(lowest, std::floor(std::min(ua, ub)) - 1);
      highest = std::min(highest, std::ceil(std::max(ua, ub)) + 1);
    }
    lowest = std::max(lowest, std::floor(start));
    highest = std::min(highest, std::ceil(end) - 1);
    if (!(lowest <= highest)) continue;
    const int u0 = int(lowest), u1 = int(highest);
    const double crossLow = steep ? left : top, crossHigh = steep ? left + columns : top + rows;
    for (int u = u0; u <= u1; ++u) {
      const double share = std::min(u + 1.0, end) - std::max(double(u), start);
      if (!(share > 0)) continue;
      const double below = from.y() + (u + 0.5 + shift - from.x()) * slope - 0.5;
      if (!(below >= crossLow - 1 && below <= crossHigh)) continue;  // off the strip
      const int v = int(std::floor(below));
      const double f = below - v;
      steep ? put(v, u, share * (1 - f)) : put(u, v, share * (1 - f));
      steep ? put(v + 1, u, share * f) : put(u, v + 1, share * f);
    }
  }
}

// Coverage (0..255) of the rows [top, top + rows) and columns [left, left + width) by a stroke
// of the given width in device pixels; the columns covered go into [first, last].
void rasterizeStrip(const std::vector<RoundStrokeSegment>& segments, double strokeWidth, int left,
                    int top, int width, int rows, std::vector<uchar>& coverage, int& first,
                    int& last) {
  first = left + width;
  last = left - 1;
  coverage.assign(size_t(width) * size_t(rows), 0);
  if (strokeWidth <= kRoundStrokeHairline)
    rasterizeHairlineStrip(segments, strokeWidth, left, top, width, rows, coverage, first, last);
  else
    rasterizeBandStrip(segments, strokeWidth / 2, left, top, width, rows, coverage, first, last);
}

}  // namespace

bool FRoundStrokeRasterizer::accepts(const QPainter& canvas, double width) {
  if (!(width > 0) || FCoverageStrip::drawableArea(canvas).isEmpty()) return false;
  const double scale = similarityScale(canvas.deviceTransform());
  return scale > 0 && std::isfinite(width * scale);
}

bool FRoundStrokeRasterizer::draw(QPainter& canvas, const QPainterPath& path, double width,
                                  const QColor& color) {
  QRect area = FCoverageStrip::drawableArea(canvas);
  if (!(width > 0) || area.isEmpty()) return false;
  const QTransform toDevice = canvas.deviceTransform();
  const double scale = similarityScale(toDevice);
  const double deviceWidth = width * scale;
  if (!(scale > 0) || !std::isfinite(deviceWidth)) return false;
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
  const double reach = deviceWidth / 2 + 1;
  const QRectF bound(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach));
  if (!(bound.left() < area.right() + 1 && bound.right() > area.left() &&
        bound.top() < area.bottom() + 1 && bound.bottom() > area.top()))
    return true;
  // Intersected as reals first: a bound far off the image does not fit in integers.
  area &= bound.intersected(QRectF(area)).toAlignedRect();
  if (area.isEmpty()) return true;

  std::vector<uchar> coverage;
  FCoverageStrip::Blender blender(canvas, color);
  for (int y = area.top(); y <= area.bottom(); y += kRoundStrokeStripRows) {
    const int rows = std::min(kRoundStrokeStripRows, area.bottom() + 1 - y);
    int first = 0, last = -1;
    rasterizeStrip(segments, deviceWidth, area.left(), y, area.width(), rows, coverage, first,
                   last);
    blender.blend(coverage.data(), area.width(), area.left(), y, first - area.left(),
                  last - area.left(), rows);
  }
  return true;
}
