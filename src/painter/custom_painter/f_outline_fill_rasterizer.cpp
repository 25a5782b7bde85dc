#include "painter/custom_painter/f_outline_fill_rasterizer.h"

#include <QImage>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "painter/custom_painter/f_coverage_strip.h"

namespace {

// How far a flattened curve may stray from the curve, in device pixels.
constexpr double kOutlineFillTolerance = 0.1;
// Rows accumulated at once: bounds the scratch memory of an outline across the whole page.
constexpr int kOutlineFillStripRows = 32;
// Signed areas are summed in whole units of 1/65536 of a pixel, so that the sum is exact and
// does not depend on the order of the edges: drawing only the pieces near a clip gives the
// pixels of the whole outline there, as Qt's rasteriser does. Points lie on a 1/256 grid, so the
// height an edge crosses in a row is a whole number of units.
constexpr double kOutlineAreaUnit = 65536.0;
constexpr double kOutlineGrid = 256.0;

struct OutlineEdge {
  QPointF a, b;      // a.y() < b.y()
  double direction;  // +1 downwards as drawn, -1 upwards
};

void snapToGrid(std::vector<QPointF>& points) {
  for (QPointF& p : points)
    p = QPointF(std::round(p.x() * kOutlineGrid) / kOutlineGrid,
                std::round(p.y() * kOutlineGrid) / kOutlineGrid);
}

void appendClosedEdges(std::vector<OutlineEdge>& out, const std::vector<QPointF>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    const QPointF a = points[i], b = points[(i + 1) % points.size()];
    if (a.y() < b.y())
      out.push_back({a, b, 1});
    else if (b.y() < a.y())
      out.push_back({b, a, -1});
  }
}

// The path in device pixels as closed polygons' edges, horizontal ones left out; false when a
// coordinate is not finite.
bool outlineEdges(const QPainterPath& path, const QTransform& toDevice,
                  std::vector<OutlineEdge>& out) {
  return FCoverageStrip::flattenSubpaths(path, toDevice, kOutlineFillTolerance,
                                         [&out](std::vector<QPointF>& points) {
                                           snapToGrid(points);
                                           appendClosedEdges(out, points);
                                         });
}

// Half away from zero, as llround, without the library call.
qint64 roundedUnits(double v) { return qint64(v + (v < 0 ? -0.5 : 0.5)); }

// Adds the signed area a piece of an edge within one row leaves in each cell: the share of the
// cell right of the edge, times `height`, how far down (signed, in units) it goes there. Summed
// along the row, the cells give each pixel's winding-weighted coverage. The cells it touches
// get `height` in all, exactly.
void depositInRow(qint64* row, double xa, double xb, qint64 height) {
  const double d = double(height);
  const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
  const int x0i = int(x0), x1i = int(std::ceil(x1));
  qint64 given = 0;
  const auto give = [&](int cell, double area) {
    const qint64 q = roundedUnits(area);
    row[cell] += q;
    given += q;
  };
  if (x1i <= x0i + 1) {
    // Within one cell: what lies right of the edge's middle there, the rest in the next cell.
    give(x0i, d * (1 - (0.5 * (xa + xb) - x0i)));
    row[x0i + 1] += height - given;
    return;
  }
  const double s = 1 / (x1 - x0);
  const double x0f = x0 - x0i;
  const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
  const double x1f = x1 - x1i + 1;
  const double am = 0.5 * s * x1f * x1f;
  give(x0i, d * a0);
  if (x1i == x0i + 2) {
    give(x0i + 1, d * (1 - a0 - am));
  } else {
    const double a1 = s * (1.5 - x0f);
    give(x0i + 1, d * (a1 - a0));
    for (int xi = x0i + 2; xi < x1i - 1; ++xi) give(xi, d * s);
    const double a2 = a1 + (x1i - x0i - 3) * s;
    give(x1i - 1, d * (1 - a2 - am));
  }
  row[x1i] += height - given;
}

// The piece of an edge from (xa, 0) to (xb, height) within a row, cut where it leaves the
// columns [0, width]: left of them it only moves the winding, so it counts at their first cell;
// right of them it lands in the spare cells at the end.
void depositClipped(qint64* row, double width, double xa, double xb, qint64 height) {
  if (xa >= 0 && xb >= 0 && xa <= width && xb <= width) {
    depositInRow(row, xa, xb, height);
    return;
  }
  double cuts[4] = {0, 1, 1, 1};
  int count = 1;
  for (const double border : {0.0, width})
    if ((xa - border) * (xb - border) < 0) cuts[count++] = (border - xa) / (xb - xa);
  if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[count] = 1;
  qint64 given = 0;
  for (int k = 0; k < count; ++k) {
    const double from = cuts[k], to = cuts[k + 1];
    const qint64 part =
        k + 1 == count ? height - given : roundedUnits(double(height) * (to - from));
    given += part;
    const double u = std::clamp(xa + from * (xb - xa), 0.0, width);
    const double v = std::clamp(xa + to * (xb - xa), 0.0, width);
    depositInRow(row, u, v, part);
  }
}

// The cells a row of a strip was given, so that only those are summed and cleared.
struct OutlineRowSpan {
  int first = INT_MAX, last = -1;
};

// Adds one edge to the strip's rows: `cells` holds `rows` rows of `stride` cells for the columns
// from `left`, two of them spare; each row's span grows to take in the cells it was given.
void accumulateEdge(const OutlineEdge& edge, int left, int top, int rows, int stride,
                    std::vector<qint64>& cells, std::vector<OutlineRowSpan>& spans) {
  const double y0 = std::max(edge.a.y(), double(top));
  const double y1 = std::min(edge.b.y(), double(top + rows));
  if (!(y0 < y1)) return;
  // From the edge's own start, so that each crossing is the same wherever the strips begin.
  const double dxdy = (edge.b.x() - edge.a.x()) / (edge.b.y() - edge.a.y());
  // Crossings are taken on the image and then shifted by a whole column, which is exact: the
  // pixels do not depend on where the columns begin, which a fill of only some pieces moves.
  const auto xAt = [&](double y) {
    const double x = y == edge.b.y()   ? edge.b.x()
                     : y == edge.a.y() ? edge.a.x()
                                       : edge.a.x() + (y - edge.a.y()) * dxdy;
    return x - left;
  };
  const double width = stride - 2;
  for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
    const double from = std::max(y0, double(y)), to = std::min(y1, double(y + 1));
    const qint64 height = roundedUnits((to - from) * kOutlineAreaUnit) * qint64(edge.direction);
    const double xa = xAt(from), xb = xAt(to);
    depositClipped(cells.data() + size_t(y - top) * size_t(stride), width, xa, xb, height);
    // Clipped to the columns, a piece gives the cells from its left one to one past its right.
    OutlineRowSpan& span = spans[size_t(y - top)];
    const double lo = std::clamp(std::min(xa, xb), 0.0, width);
    const double hi = std::clamp(std::max(xa, xb), 0.0, width);
    span.first = std::min(span.first, int(lo));
    span.last = std::max(span.last, std::min(int(std::ceil(hi)) + 1, stride - 1));
  }
}

// The coverage (0..255) of each row's running sum, capped at full, for the columns [from, to];
// those covered go into [first, last]. Only the cells a row was given are summed: past them the
// sum is zero, as the closed outline's edges go down a row as far as they go up it. The cells
// and spans are left cleared for the next strip.
void resolveStrip(std::vector<qint64>& cells, std::vector<OutlineRowSpan>& spans, int stride,
                  int width, int rows, int from, int to, std::vector<uchar>& coverage, int& first,
                  int& last) {
  first = width;
  last = -1;
  const qint64 full = qint64(kOutlineAreaUnit);
  const auto coverageOf = [full](qint64 sum) {
    return uchar((std::min(sum < 0 ? -sum : sum, full) * 255 + full / 2) / full);
  };
  for (int row = 0; row < rows; ++row) {
    qint64* cell = cells.data() + size_t(row) * size_t(stride);
    uchar* out = coverage.data() + size_t(row) * size_t(width);
    std::fill(out + from, out + to + 1, uchar(0));
    OutlineRowSpan& span = spans[size_t(row)];
    if (span.last < 0) continue;
    qint64 sum = 0;
    const int end = std::min(span.last, to);
    for (int x = span.first; x <= end; ++x) {
      sum += cell[x];
      if (x < from) continue;
      const uchar c = coverageOf(sum);
      out[x] = c;
      if (c) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    std::fill(cell + span.first, cell + span.last + 1, qint64(0));
    span = OutlineRowSpan();
  }
}

// The edges by the strip they start in (a counting sort), so that each strip meets only the
// edges that reach it; edges that start below the last strip are left out.
class EdgesByStrip {
 public:
  EdgesByStrip(const std::vector<OutlineEdge>& edges, int top, int height, int strips)
      : firstOf_(size_t(strips) + 1, 0) {
    std::vector<int> stripOf(edges.size());
    for (size_t k = 0; k < edges.size(); ++k) {
      const double row = std::floor(edges[k].a.y()) - top;
      stripOf[k] = row >= height ? strips : int(std::max(row, 0.0)) / kOutlineFillStripRows;
      if (stripOf[k] < strips) ++firstOf_[size_t(stripOf[k]) + 1];
    }
    for (int k = 0; k < strips; ++k) firstOf_[size_t(k) + 1] += firstOf_[size_t(k)];
    ordered_.resize(size_t(firstOf_.back()));
    std::vector<int> placed(firstOf_.begin(), firstOf_.end() - 1);
    for (size_t k = 0; k < edges.size(); ++k)
      if (stripOf[k] < strips) ordered_[size_t(placed[size_t(stripOf[k])]++)] = &edges[k];
  }

  auto begin(int strip) const { return ordered_.begin() + firstOf_[size_t(strip)]; }
  auto end(int strip) const { return ordered_.begin() + firstOf_[size_t(strip) + 1]; }

 private:
  std::vector<int> firstOf_;
  std::vector<const OutlineEdge*> ordered_;
};

}  // namespace

bool FOutlineFillRasterizer::accepts(const QPainter& canvas) {
  return !FCoverageStrip::drawableArea(canvas).isEmpty() &&
         canvas.deviceTransform().type() <= QTransform::TxShear;
}

bool FOutlineFillRasterizer::fill(QPainter& canvas, const QPainterPath& path, const QColor& color) {
  const QRect drawable = FCoverageStrip::drawableArea(canvas);
  if (drawable.isEmpty() || path.fillRule() != Qt::WindingFill) return false;
  const QTransform toDevice = canvas.deviceTransform();
  if (toDevice.type() > QTransform::TxShear) return false;
  std::vector<OutlineEdge> edges;
  if (!outlineEdges(path, toDevice, edges)) return false;
  if (edges.empty()) return true;

  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& e : edges) {
    left = std::min({left, e.a.x(), e.b.x()});
    right = std::max({right, e.a.x(), e.b.x()});
    top = std::min(top, e.a.y());
    bottom = std::max(bottom, e.b.y());
  }
  const QRect bound(QPoint(int(std::floor(left)), int(std::floor(top))),
                    QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
  // Rows only within the clip; columns across the whole outline within the image, so that the
  // clip never cuts an edge and the pixels inside it are those of an unclipped fill.
  const QRect image = static_cast<const QImage*>(canvas.device())->rect();
  QRect area = bound & image;
  area.setTop(std::max(area.top(), drawable.top()));
  area.setBottom(std::min(area.bottom(), drawable.bottom()));
  const QRect shown = area & drawable;
  if (shown.isEmpty()) return true;
  const int strips = (area.height() + kOutlineFillStripRows - 1) / kOutlineFillStripRows;
  const EdgesByStrip byStrip(edges, area.top(), area.height(), strips);
  const int width = area.width();
  const int stride = width + 2;
  const int from = shown.left() - area.left(), to = shown.right() - area.left();
  // Cleared once: each strip clears the cells it was given as it reads them.
  std::vector<qint64> cells(size_t(stride) * kOutlineFillStripRows, 0);
  std::vector<OutlineRowSpan> spans(kOutlineFillStripRows);
  std::vector<uchar> coverage(size_t(width) * kOutlineFillStripRows);
  FCoverageStrip::Blender blender(canvas, color);
  std::vector<const OutlineEdge*> active;
  for (int strip = 0; strip < strips; ++strip) {
    const int y = area.top() + strip * kOutlineFillStripRows;
    const int rows = std::min(kOutlineFillStripRows, area.bottom() + 1 - y);
    std::erase_if(active, [y](const OutlineEdge* e) { return e->b.y() <= y; });
    active.insert(active.end(), byStrip.begin(strip), byStrip.end(strip));
    if (active.empty()) continue;
    for (const OutlineEdge* e : active)
      accumulateEdge(*e, area.left(), y, rows, stride, cells, spans);
    int first = 0, last = -1;
    resolveStrip(cells, spans, stride, width, rows, from, to, coverage, first, last);
    blender.blend(coverage.data(), width, area.left(), y, first, last, rows);
  }
  return true;
}
