#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

// Fills a path under the non-zero rule from each pixel's exact covered area, accumulated along
// its rows from the signed areas the edges leave in each cell. Like Qt's rasteriser, it sums the
// coverage of the outline's pieces and caps it at full, so a path of many small pieces that all
// turn the same way (the fountain pen's outline) gets Qt's pixels for a fraction of the cost of
// Qt's path fill.
class FOutlineFillRasterizer {
 public:
  // Fills with source-over, or answers false when it cannot (not a raster image painter, a
  // perspective transform, the odd-even rule, coordinates that are not finite): the caller then
  // fills the path itself.
  static bool fill(QPainter& canvas, const QPainterPath& path, const QColor& color);
  // Whether fill draws on this painter (a path that fill declines aside).
  static bool accepts(const QPainter& canvas);
};
