/*
 * Cuts a path into dashes by distance along its flattened contours and draws each dash as a small
 * path of its own. A pattern that is unusable or would give too many pieces falls back to drawing
 * the whole path with the pen as given.
 */
#include "graphic/path_dasher.h"

#include <QLineF>
#include <QPolygonF>
#include <cmath>
#include <vector>

namespace {

double contourLength(const QPolygonF& poly) {
  double length = 0;
  for (int i = 1; i < poly.size(); ++i) length += QLineF(poly[i - 1], poly[i]).length();
  return length;
}

// The part of the polyline from distance `from` to distance `to`, as a path starting with a move.
QPainterPath extract(const QPolygonF& poly, double from, double to) {
  QPainterPath piece;
  double walked = 0;
  bool started = false;
  for (int i = 1; i < poly.size(); ++i) {
    const QLineF seg(poly[i - 1], poly[i]);
    const double len = seg.length();
    const double segStart = walked;
    const double segEnd = walked + len;
    walked = segEnd;
    if (segEnd < from) continue;
    if (segStart > to) break;
    const auto at = [&](double d) {
      // Two equal neighbouring points make a segment of zero length, which would otherwise divide
      // by zero.
      return len > 0 ? seg.pointAt((d - segStart) / len) : seg.p1();
    };
    if (!started) {
      piece.moveTo(at(std::max(from, segStart)));
      started = true;
    }
    piece.lineTo(at(std::min(to, segEnd)));
    if (segEnd >= to) break;
  }
  return piece;
}

}  // namespace

void PathDasher::draw(QPainter& canvas, const QPainterPath& path, double dash, double gap,
                      const QPen& pen) {
  canvas.save();
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  const bool usable = std::isfinite(dash) && std::isfinite(gap) && dash > 0 && gap > 0;
  const std::vector<QPolygonF> contours = [&] {
    const QList<QPolygonF> list = path.toSubpathPolygons();
    return std::vector<QPolygonF>(list.begin(), list.end());
  }();
  double total = 0;
  for (const auto& poly : contours) total += contourLength(poly);
  // Counts dash and gap pairs over all contours: a total of 300 with dash 10 and gap 5 gives 20.
  if (!usable || total / (dash + gap) > kMaxPieces) {
    canvas.drawPath(path);
    canvas.restore();
    return;
  }
  for (const auto& poly : contours) {
    const double length = contourLength(poly);
    // Each contour starts afresh with a dash.
    double c = 0;
    for (int i = 0; c < length; ++i) {
      // With length 25, dash 10 and gap 5, the pieces run 0 to 10 drawn, 10 to 15 skipped and 15
      // to 25 drawn; the minimum cuts the last piece at the contour's end.
      const double piece = std::min(i % 2 == 0 ? dash : gap, length - c);
      if (i % 2 == 0) canvas.drawPath(extract(poly, c, c + piece));
      c += piece;
    }
  }
  canvas.restore();
}
