#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QTransform>
#include <array>
#include <functional>
#include <vector>

// What the stroke and outline rasterisers share: the device they may draw on, curves as chords,
// and the blending of 8-bit coverage of one colour onto the device.
namespace FCoverageStrip {

// The pixels a raster image painter may change: its image, within the clip's bound; empty when
// the painter is not one, so the caller leaves the drawing to Qt.
QRect drawableArea(const QPainter& canvas);

// Appends the points after p0 of the cubic, as chords within `tolerance` of the curve.
void appendFlattenedCubic(std::vector<QPointF>& out, QPointF p0, QPointF c1, QPointF c2, QPointF p3,
                          double tolerance);

// Walks the path in device pixels, curves as chords within `tolerance`, handing each subpath's
// points to `subpath` in turn; false (part way) when a coordinate is not finite.
bool flattenSubpaths(const QPainterPath& path, const QTransform& toDevice, double tolerance,
                     const std::function<void(std::vector<QPointF>&)>& subpath);

// Blends strips of coverage (0..255) of one colour, source-over, in device pixels and under the
// painter's clip. The painter's state is restored when the blender goes.
class Blender {
 public:
  Blender(QPainter& canvas, const QColor& color);
  ~Blender();
  Blender(const Blender&) = delete;
  Blender& operator=(const Blender&) = delete;

  // `coverage` holds `rows` rows of `stride` bytes; columns [first, last] of them go to the device
  // pixels from (first + offset, top).
  void blend(const uchar* coverage, int stride, int offset, int top, int first, int last, int rows);

 private:
  QPainter& canvas_;
  std::array<QRgb, 256> colors_{};
  std::vector<QRgb> pixels_;
};

}  // namespace FCoverageStrip
