#include "graphic/pen/fountain_pen_with_speed.h"

#include <cmath>
#include <vector>

#include "graphic/pen/line.h"
#include "model/math_utils.h"

namespace {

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

double signedArea(const QPolygonF& polygon) {
  double twice = 0;
  for (qsizetype i = 0; i < polygon.size(); ++i) {
    const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    twice += a.x() * b.y() - b.x() * a.y();
  }
  return twice / 2;
}

double turn(QPointF o, QPointF a, QPointF b) {
  return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Where two edges that share no end cross properly: the edges' first points and the crossing.
struct FountainCrossing {
  qsizetype i, j;
  QPointF at;
};

// The proper crossings of the polygon's edges, up to `most` of them.
std::vector<FountainCrossing> crossingsOf(const QPolygonF& polygon, size_t most) {
  std::vector<FountainCrossing> found;
  const qsizetype n = polygon.size();
  for (qsizetype i = 0; i + 1 < n; ++i)
    for (qsizetype j = i + 2; j + 1 < n; ++j) {
      const QPointF a = polygon[i], b = polygon[i + 1], c = polygon[j], d = polygon[j + 1];
      const double abc = turn(a, b, c), abd = turn(a, b, d);
      if (!(abc * abd < 0 && turn(c, d, a) * turn(c, d, b) < 0)) continue;
      found.push_back({i, j, c + (d - c) * (abc / (abc - abd))});
      if (found.size() >= most) return found;
    }
  return found;
}

void appendOriented(QPainterPath& path, const QPainterPath& piece, double area) {
  path.addPath(area < 0 ? piece.toReversed() : piece);
}

// Pieces turn either way at sharp bends, and a piece whose curve loops turns both ways; under
// the non-zero rule parts of opposite turning that overlap cancel out and cut a hole. So every
// piece is added turning the same way, and a looping one as the outline of the area it covers.
void appendPiece(QPainterPath& path, QPainterPath piece) {
  const QPolygonF outline = piece.toFillPolygon();
  const std::vector<FountainCrossing> crossings = crossingsOf(outline, 2);
  if (crossings.empty()) {
    appendOriented(path, piece, signedArea(outline));
    return;
  }
  if (crossings.size() == 1) {
    // A figure of eight: its two loops, split where it crosses itself, cover what it covers.
    const auto [i, j, at] = crossings.front();
    QPolygonF inner{at}, outer{at};
    for (qsizetype k = i + 1; k <= j; ++k) inner << outline[k];
    for (qsizetype k = j + 1; k < outline.size(); ++k) outer << outline[k];
    for (qsizetype k = 1; k <= i; ++k) outer << outline[k];  // the polygon is closed
    for (const QPolygonF& loop : {inner, outer}) {
      QPainterPath loopPath;
      loopPath.addPolygon(loop);
      loopPath.closeSubpath();
      appendOriented(path, loopPath, signedArea(loop));
    }
    return;
  }
  piece.setFillRule(Qt::WindingFill);
  for (const QPolygonF& part : piece.simplified().toSubpathPolygons()) {
    QPainterPath partPath;
    partPath.addPolygon(part);
    partPath.closeSubpath();
    appendOriented(path, partPath, signedArea(part));
  }
}

void appendTriangle(QPainterPath& path, QPointF a, QPointF b, QPointF c) {
  QPainterPath triangle;
  triangle.moveTo(a);
  triangle.lineTo(b);
  triangle.lineTo(c);
  triangle.closeSubpath();
  appendPiece(path, triangle);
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
  QPainterPath piece;
  piece.moveTo(v[0]);
  piece.quadTo(QPointF(c.x() - h, c.y() + 0.65 * h), v[1]);
  piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() + 0.65 * h), v[2]);
  piece.quadTo(QPointF(c.x() + 0.15 * h, c.y() - h), v[0]);
  piece.closeSubpath();
  appendPiece(path, piece);
  lastNib = optionalOf(v);
  return piece.boundingRect();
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

  QPainterPath piece;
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
  piece.closeSubpath();
  appendPiece(path, piece);

  // The outline turned to another pair of edges: fill the corner with the whole nib.
  if (lastEndIndex1 != -1 && lastEndIndex2 != -1 && !samePair(lastEndIndex1, lastEndIndex2, s1, s2))
    appendTriangle(path, last[0], last[1], last[2]);

  lastEndIndex1 = e1;
  lastEndIndex2 = e2;
  lastStartIndex1 = s1;
  lastStartIndex2 = s2;
  lastNib = optionalOf(avg);
  rawNib = optionalOf(n);
  return piece.boundingRect();
}

void FountainPenWithSpeed::end() {
  if (!complete(rawNib) || !complete(lastNib) || lastEndIndex1 == -1 || lastEndIndex2 == -1) return;
  const Nib raw = valuesOf(rawNib);
  const Nib last = valuesOf(lastNib);
  const int e1 = lastEndIndex1, e2 = lastEndIndex2;
  if (lastStartIndex1 != e1 || lastStartIndex2 != e2)
    appendTriangle(path, last[e1], last[e2], last[(e2 + 1) % 3]);
  // The cap closes the half sample the outline lags behind the input.
  const QPointF k1 = raw[e1] + (raw[e1] - last[e1]);
  const QPointF k2 = raw[e2] + (raw[e2] - last[e2]);
  QPainterPath cap;
  cap.moveTo(last[e1]);
  cap.lineTo(last[e2]);
  cap.lineTo(raw[e2]);
  cap.cubicTo(k2, k1, raw[e1]);
  cap.lineTo(last[e1]);
  cap.closeSubpath();
  appendPiece(path, cap);
}
