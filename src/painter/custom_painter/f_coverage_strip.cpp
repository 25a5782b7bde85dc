/*
 * Turns paths into device-pixel points and paints finished coverage rows back onto the image. A
 * caller first asks for the drawable area and gives up if it is empty, then flattens its path,
 * computes coverage from the points itself, and hands that to a Blender strip by strip. The
 * Blender holds the painter in device coordinates for its whole lifetime.
 */
#include "painter/custom_painter/f_coverage_strip.h"

#include <QImage>
#include <QPaintEngine>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace FCoverageStrip {

QRect drawableArea(const QPainter& canvas) {
  if (!canvas.isActive() || !canvas.paintEngine() ||
      canvas.paintEngine()->type() != QPaintEngine::Raster || !canvas.device() ||
      canvas.device()->devType() != QInternal::Image)
    return {};
  const auto* image = static_cast<const QImage*>(canvas.device());
  QRect area(QPoint(0, 0), image->size());
  // The clip bound is in logical coordinates, so it is mapped to device pixels; the extra pixel
  // per side keeps partly covered edge pixels inside.
  if (canvas.hasClipping())
    area &= canvas.deviceTransform()
                .mapRect(canvas.clipBoundingRect())
                .toAlignedRect()
                .adjusted(-1, -1, 1, 1);
  return area;
}

void appendFlattenedCubic(std::vector<QPointF>& out, QPointF p0, QPointF c1, QPointF c2, QPointF p3,
                          double tolerance) {
  // Enough pieces that the chords stay within the tolerance of the curve.
  const QPointF d1 = p0 - 2 * c1 + c2, d2 = c1 - 2 * c2 + p3;
  const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
  // The chord error is at most 0.75 * dd / n², solved here for n: dd = 20 with tolerance 0.1 gives
  // sqrt(150), so 13 pieces. A straight, evenly spaced cubic has dd = 0 and gets one.
  const int n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / tolerance))), 1, 256);
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, s = 1 - t;
    out.push_back(s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * p3);
  }
}

bool flattenSubpaths(const QPainterPath& path, const QTransform& toDevice, double tolerance,
                     const std::function<void(std::vector<QPointF>&)>& subpath) {
  std::vector<QPointF> points;
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) return false;
    const QPointF p = toDevice.map(QPointF(e.x, e.y));
    if (e.type == QPainterPath::MoveToElement) {
      // Hands over the subpath just ended; at the first move the list is still empty, so callbacks
      // must accept that. They may also alter the points, which are replaced next.
      subpath(points);
      points.assign(1, p);
    } else if (e.type == QPainterPath::LineToElement) {
      points.push_back(p);
    } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
      const QPainterPath::Element e2 = path.elementAt(i + 1), e3 = path.elementAt(i + 2);
      if (!std::isfinite(e2.x) || !std::isfinite(e2.y) || !std::isfinite(e3.x) ||
          !std::isfinite(e3.y))
        return false;
      if (points.empty()) points.push_back(p);  // a path may start with a curve from (0, 0)
      appendFlattenedCubic(points, points.back(), p, toDevice.map(QPointF(e2.x, e2.y)),
                           toDevice.map(QPointF(e3.x, e3.y)), tolerance);
      i += 2;
    }
  }
  subpath(points);
  return true;
}

Blender::Blender(QPainter& canvas, const QColor& color) : canvas_(canvas) {
  // The colour, premultiplied, at each coverage.
  const QRgb p = qPremultiply(color.rgba());
  // Divides by 255 with rounding, using shifts: 255 * 255 gives 65407 >> 8 = 255, so full coverage
  // keeps the colour exact.
  const auto mul = [](uint v, uint c) {
    const uint t = v * c;
    return (t + (t >> 8) + 0x80) >> 8;
  };
  for (uint c = 0; c < 256; ++c)
    colors_[c] = qRgba(int(mul(uint(qRed(p)), c)), int(mul(uint(qGreen(p)), c)),
                       int(mul(uint(qBlue(p)), c)), int(mul(uint(qAlpha(p)), c)));
  canvas_.save();
  // Device pixels one to one: a strip is blended where it lies, under the painter's clip.
  canvas_.setWorldTransform(QTransform());
  // With the world transform reset, the device transform holds only the view and device scale; its
  // inverse cancels them.
  canvas_.setWorldTransform(canvas_.deviceTransform().inverted());
  canvas_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

Blender::~Blender() { canvas_.restore(); }

void Blender::blend(const uchar* coverage, int stride, int offset, int top, int first, int last,
                    int rows) {
  if (first > last || rows <= 0) return;
  const int columns = last - first + 1;
  pixels_.resize(size_t(columns) * size_t(rows));
  for (int row = 0; row < rows; ++row) {
    const uchar* from = coverage + size_t(row) * size_t(stride) + first;
    QRgb* to = pixels_.data() + size_t(row) * size_t(columns);
    for (int x = 0; x < columns; ++x) to[x] = colors_[from[x]];
  }
  // The image wraps the buffer without copying, so pixels_ must stay untouched until the draw is
  // done.
  const QImage strip(reinterpret_cast<const uchar*>(pixels_.data()), columns, rows,
                     qsizetype(columns) * 4, QImage::Format_ARGB32_Premultiplied);
  canvas_.drawImage(QPoint(first + offset, top), strip);
}

}  // namespace FCoverageStrip
