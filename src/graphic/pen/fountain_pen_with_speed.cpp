#include "graphic/pen/fountain_pen_with_speed.h"

#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "graphic/pen/line.h"
#include "model/math_utils.h"
#include "painter/custom_painter/f_coverage_strip.h"

namespace {

// How far the outline's chords stray from its curves, in pixels. Curves become chords once, as
// each piece is built: the crossing tests, the path and the fill all take the same polygons.
constexpr double kFountainFlatness = 0.1;

bool complete(const FountainPenWithSpeed::OptionalNib& nib) { return nib[0] && nib[1] && nib[2]; }

FountainPenWithSpeed::Nib valuesOf(const FountainPenWithSpeed::OptionalNib& nib) {
  return {*nib[0], *nib[1], *nib[2]};
}

FountainPenWithSpeed::OptionalNib optionalOf(const FountainPenWithSpeed::Nib& nib) {
  return {nib[0], nib[1], nib[2]};
}

// QPointF's == is fuzzy; the pen compares exactly.
bool sameExactly(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }

bool samePair(int a1, int a2, int b1, int b2) {
  return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
}

double turn(QPointF o, QPointF a, QPointF b) {
  return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Of a closed polygon (its last point is its first).
double signedArea(const std::vector<QPointF>& polygon) {
  double twice = 0;
  for (size_t i = 0; i + 1 < polygon.size(); ++i)
    twice += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
  return twice / 2;
}

// Whether a closed polygon (its last point is its first) is convex: it turns one way only and
// goes round once, its edges' vertical direction changing twice. Such a polygon cannot cross
// itself.
bool fountainConvex(const std::vector<QPointF>& polygon) {
  const size_t edges = polygon.size() - 1;
  QPointF previous;  // the last edge that has a length, and the last that moves vertically
  double previousDy = 0;
  for (size_t k = 0; k < edges; ++k) {
    const QPointF e = polygon[k + 1] - polygon[k];
    if (e.x() != 0 || e.y() != 0) previous = e;
    if (e.y() != 0) previousDy = e.y();
  }
  int turning = 0, changes = 0;
  for (size_t k = 0; k < edges; ++k) {
    const QPointF e = polygon[k + 1] - polygon[k];
    if (e.x() == 0 && e.y() == 0) continue;
    const double cross = previous.x() * e.y() - previous.y() * e.x();
    if (cross == 0 && previous.x() * e.x() + previous.y() * e.y() < 0) return false;  // turns back
    const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (sign && turning && sign != turning) return false;
    if (sign) turning = sign;
    previous = e;
    if (e.y() == 0) continue;
    if ((e.y() > 0) != (previousDy > 0)) ++changes;
    previousDy = e.y();
  }
  return changes <= 2;
}

// Where two edges that share no end cross properly: the edges' first points and the crossing.
struct FountainCrossing {
  size_t i, j;
  QPointF at;
};

// The first proper crossing of a closed polygon's edges.
std::optional<FountainCrossing> firstCrossingOf(const std::vector<QPointF>& polygon) {
  if (fountainConvex(polygon)) return std::nullopt;
  const size_t n = polygon.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const QPointF a = polygon[i], b = polygon[i + 1];
    const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    for (size_t j = i + 2; j + 1 < n; ++j) {
      const QPointF c = polygon[j], d = polygon[j + 1];
      if (std::max(c.x(), d.x()) < left || std::min(c.x(), d.x()) > right ||
          std::max(c.y(), d.y()) < top || std::min(c.y(), d.y()) > bottom)
        continue;
      const double abc = turn(a, b, c), abd = turn(a, b, d);
      if (abc * abd < 0 && turn(c, d, a) * turn(c, d, b) < 0)
        return FountainCrossing{i, j, c + (d - c) * (abc / (abc - abd))};
    }
  }
  return std::nullopt;
}

// Adds a closed polygon as a subpath that turns the positive way.
void appendOriented(QPainterPath& path, const std::vector<QPointF>& polygon) {
  static thread_local QPolygonF fountainSubpath;
  fountainSubpath.resize(qsizetype(polygon.size()));
  if (signedArea(polygon) < 0)
    std::reverse_copy(polygon.begin(), polygon.end(), fountainSubpath.data());
  else
    std::copy(polygon.begin(), polygon.end(), fountainSubpath.data());
  path.addPolygon(fountainSubpath);
  path.closeSubpath();
}

// Splits where a loop crosses itself this many times at most; each split leaves fewer crossings.
constexpr int kFountainMostSplits = 16;

// Adds a closed polygon as the loops it makes, each turning the positive way: split where it
// crosses itself, a figure of eight becomes its two loops, which together cover what it covers.
void appendLoops(QPainterPath& path, const std::vector<QPointF>& polygon, int depth = 0) {
  const std::optional<FountainCrossing> crossing =
      depth < kFountainMostSplits ? firstCrossingOf(polygon) : std::nullopt;
  if (!crossing) {
    appendOriented(path, polygon);
    return;
  }
  // Each depth has its own two buffers, kept for the thread's next pieces.
  static thread_local std::array<std::vector<QPointF>, 2 * kFountainMostSplits> loops;
  const auto [i, j, at] = *crossing;
  std::vector<QPointF>& inner = loops[size_t(2 * depth)];
  inner.assign(1, at);
  inner.insert(inner.end(), polygon.begin() + qsizetype(i) + 1, polygon.begin() + qsizetype(j) + 1);
  inner.push_back(at);
  std::vector<QPointF>& outer = loops[size_t(2 * depth + 1)];
  outer.assign(1, at);
  outer.insert(outer.end(), polygon.begin() + qsizetype(j) + 1, polygon.end());
  outer.insert(outer.end(), polygon.begin() + 1, polygon.begin() + qsizetype(i) + 1);
  outer.push_back(at);
  appendLoops(path, inner, depth + 1);
  appendLoops(path, outer, depth + 1);
}

// The piece being built, as the closed polygon of its outline in pixels: curves go in as chords.
// The commands are kept as given and turned into chords when first needed, so that a piece a
// clipped draw leaves out is never flattened. The points live in one buffer per thread, reused
// by every piece.
class FountainPiece {
 public:
  void moveTo(QPointF p) {
    count_ = 0;
    add({p, p, p, false});
  }
  void lineTo(QPointF p) { add({p, p, p, false}); }
  // As QPainterPath turns a quadratic into a cubic.
  void quadTo(QPointF c, QPointF to) {
    const QPointF from = commands_[count_ - 1].to;
    cubicTo(QPointF((from.x() + 2 * c.x()) / 3, (from.y() + 2 * c.y()) / 3),
            QPointF((to.x() + 2 * c.x()) / 3, (to.y() + 2 * c.y()) / 3), to);
  }
  void cubicTo(QPointF c1, QPointF c2, QPointF to) { add({c1, c2, to, true}); }
  QRectF bounds() {
    flatten();
    return MathUtils::boundsOf(points_);
  }
  // Every point the commands hold: the chords lie within it.
  QRectF controls() const;
  // Pieces turn either way at sharp bends, and a piece whose curve loops turns both ways; under
  // the non-zero rule parts of opposite turning that overlap cancel out and cut a hole. So every
  // piece is added turning the same way, and a looping one as the loops that cover its area.
  void appendTo(QPainterPath& path);

 private:
  struct Command {
    QPointF c1, c2, to;
    bool curve;
  };
  void add(const Command& command) {
    if (flattened_ == this) flattened_ = nullptr;
    if (count_ < commands_.size()) commands_[count_++] = command;
  }
  void flatten();

  std::array<Command, 8> commands_{};
  size_t count_ = 0;
  static thread_local std::vector<QPointF> points_;
  static thread_local const FountainPiece* flattened_;
};

thread_local std::vector<QPointF> FountainPiece::points_;
thread_local const FountainPiece* FountainPiece::flattened_ = nullptr;

void FountainPiece::flatten() {
  if (flattened_ == this) return;
  flattened_ = this;
  points_.clear();
  for (size_t k = 0; k < count_; ++k) {
    const Command& c = commands_[k];
    if (k == 0)
      points_.assign(1, c.to);
    else if (!c.curve)
      points_.push_back(c.to);
    else
      FCoverageStrip::appendFlattenedCubic(points_, points_.back(), c.c1, c.c2, c.to,
                                           kFountainFlatness);
  }
}

QRectF FountainPiece::controls() const {
  std::array<QPointF, 3 * std::tuple_size_v<decltype(commands_)>> points;
  size_t n = 0;
  for (size_t k = 0; k < count_; ++k)
    for (const QPointF& p : {commands_[k].c1, commands_[k].c2, commands_[k].to}) points[n++] = p;
  return Pen::boundOf(std::span<const QPointF>(points.data(), n));
}

void FountainPiece::appendTo(QPainterPath& path) {
  flatten();
  flattened_ = nullptr;  // the loops below may change the buffer
  if (points_.empty()) return;
  // Qt's path ignores points that are not finite, and the fill could not draw them.
  for (const QPointF& p : points_)
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
  if (!sameExactly(points_.back(), points_.front())) points_.push_back(points_.front());
  appendLoops(path, points_);
}

// Adds the piece unless a clipped draw leaves it out.
void appendPiece(FountainPenWithSpeed& pen, FountainPiece& piece) {
  if (!pen.choosing() || pen.takesPiece(piece.controls())) piece.appendTo(pen.path);
}

void appendTriangle(FountainPenWithSpeed& pen, QPointF a, QPointF b, QPointF c) {
  FountainPiece triangle;
  triangle.moveTo(a);
  triangle.lineTo(b);
  triangle.lineTo(c);
  appendPiece(pen, triangle);
}

}  // namespace

double FountainPenWithSpeed::getLineLength(QPointF a, QPointF b) {
  return std::sqrt((b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y()));
}

std::pair<int, int> FountainPenWithSpeed::getSelectedLineIndex(const Nib& p, const Nib& q) {
  bool selected[3];
  for (int k = 0; k < 3; ++k) {
    const QPointF edge = p[(k + 1) % 3] - p[k];
    const QPointF shift = q[k] - p[k];
    const double c = edge.x() * shift.y() - edge.y() * shift.x();
    selected[k] = c < 0;  // NaN selects nothing
  }
  const bool e0 = selected[0], e1 = selected[1], e2 = selected[2];
  if (e0 && e1 && e2) return {2, 1};
  if (e0 && e1) return {0, 2};
  if (e1 && e2) return {1, 0};
  if (e0 && e2) return {2, 1};
  if (e0) return {0, 1};
  if (e1) return {1, 2};
  if (e2) return {2, 0};
  return {-1, -1};
}

double FountainPenWithSpeed::halfSizeOf(const PenPoint& sample) const {
  if (sample.pressure && *sample.pressure > 0) return width * *sample.pressure / 2;
  return width / 2;
}

FountainPenWithSpeed::Nib FountainPenWithSpeed::nibOf(const PenPoint& sample) const {
  const QPointF c = toPixels(sample.point);
  const double h = halfSizeOf(sample);
  return {QPointF(c.x() - h, c.y() - h), QPointF(c.x() - 0.65 * h, c.y() + 0.65 * h),
          QPointF(c.x() + 0.15 * h, c.y() + 0.15 * h)};
}

QRectF FountainPenWithSpeed::moveTo(const PenPoint& sample) {
  lastStartIndex1 = lastStartIndex2 = lastEndIndex1 = lastEndIndex2 = -1;
  rawNib = {};
  lastNib = {};
  const QPointF c = toPixels(sample.point);
  const double h = halfSizeOf(sample);
  const Nib v = nibOf(sample);
  FountainPiece piece;
  piece.moveTo(v[0]);
  piece.quadTo(QPointF(c.x() - h, c.y() + 0.65 * h), v[1]);
  piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() + 0.65 * h), v[2]);
  piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() - h), v[0]);
  const QRectF bounds = choosing() ? QRectF() : piece.bounds();
  appendPiece(*this, piece);
  lastNib = optionalOf(v);
  return bounds;
}

QRectF FountainPenWithSpeed::lineTo(const PenPoint& sample) {
  const Nib n = nibOf(sample);
  if (!complete(rawNib) || !complete(lastNib)) {
    rawNib = optionalOf(n);
    return QRectF();
  }
  const Nib raw = valuesOf(rawNib);
  const Nib last = valuesOf(lastNib);
  Nib avg;
  for (int k = 0; k < 3; ++k)
    avg[k] = QPointF((raw[k].x() + n[k].x()) / 2, (raw[k].y() + n[k].y()) / 2);

  const auto [s1, s2] = getSelectedLineIndex(last, raw);
  if (s1 == -1 || s2 == -1) {
    rawNib = optionalOf(n);
    return QRectF();
  }
  const auto [e1, e2] = getSelectedLineIndex(raw, avg);
  if (e1 == -1 || e2 == -1) {
    rawNib = optionalOf(n);
    return QRectF();
  }
  const Line l1(last[s1], raw[s1]);
  const Line l2(last[s2], raw[s2]);
  const Line l3(raw[e1], avg[e1]);
  const Line l4(raw[e2], avg[e2]);

  FountainPiece piece;
  if (MathUtils::_intersect3(last[s1], last[s2], avg[e1], avg[e2])) {
    // The two segments are the diagonals of a quadrilateral; keep its turning direction.
    const QPointF m = last[s1], t = last[s2], o = avg[e1];
    const double turn = (t.x() - m.x()) * (o.y() - m.y()) - (t.y() - m.y()) * (o.x() - m.x());
    const bool keep = turn >= 0 || std::isnan(turn);
    const int f = keep ? e1 : e2;
    const int g = keep ? e2 : e1;
    piece.moveTo(m);
    piece.lineTo(avg[f]);
    piece.lineTo(t);
    piece.lineTo(avg[g]);
  } else {
    QPointF k = raw[s1];
    if (!sameExactly(raw[s1], raw[e1])) k = l1.getCrossOnLine(l3).value_or(raw[s1]);
    piece.moveTo(last[s1]);
    piece.lineTo(last[s2]);
    if (sameExactly(raw[s2], raw[e2])) {
      piece.quadTo(raw[s2], avg[e2]);
    } else if (const auto x = l2.getCrossPoint(l4); !x) {
      piece.quadTo(raw[s2], avg[e2]);
    } else if (getLineLength(*x, last[s2]) > 6.0) {
      piece.cubicTo(last[s2], last[e2], avg[e2]);
    } else {
      piece.quadTo(*x, avg[e2]);
    }
    piece.lineTo(avg[e1]);
    piece.quadTo(k, last[s1]);
  }
  const QRectF bounds = choosing() ? QRectF() : piece.bounds();
  appendPiece(*this, piece);

  // The outline turned to another pair of edges: fill the corner with the whole nib.
  if (lastEndIndex1 != -1 && lastEndIndex2 != -1 && !samePair(lastEndIndex1, lastEndIndex2, s1, s2))
    appendTriangle(*this, last[0], last[1], last[2]);

  lastEndIndex1 = e1;
  lastEndIndex2 = e2;
  lastStartIndex1 = s1;
  lastStartIndex2 = s2;
  lastNib = optionalOf(avg);
  rawNib = optionalOf(n);
  return bounds;
}

void FountainPenWithSpeed::end() {
  if (!complete(rawNib) || !complete(lastNib) || lastEndIndex1 == -1 || lastEndIndex2 == -1) return;
  const Nib raw = valuesOf(rawNib);
  const Nib last = valuesOf(lastNib);
  const int e1 = lastEndIndex1, e2 = lastEndIndex2;
  if (lastStartIndex1 != e1 || lastStartIndex2 != e2)
    appendTriangle(*this, last[e1], last[e2], last[(e2 + 1) % 3]);
  // The cap closes the half sample the outline lags behind the input.
  const QPointF k1 = raw[e1] + (raw[e1] - last[e1]);
  const QPointF k2 = raw[e2] + (raw[e2] - last[e2]);
  FountainPiece cap;
  cap.moveTo(last[e1]);
  cap.lineTo(last[e2]);
  cap.lineTo(raw[e2]);
  cap.cubicTo(k2, k1, raw[e1]);
  cap.lineTo(last[e1]);
  appendPiece(*this, cap);
}
