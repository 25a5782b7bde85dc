#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

// Strokes a path with a round-capped, round-joined pen straight from each pixel's distance to
// the flattened path. Such a stroke is the union of its segments' capsules, so a pixel takes the
// largest coverage any segment gives it and overlaps are never blended twice. A stroke at most
// one device pixel wide is drawn as Qt draws it, a one-pixel line at the width's share of the
// colour. For long hand-drawn strokes this costs a fraction of Qt's stroker and fill, with the
// same pixels within anti-aliasing.
class FRoundStrokeRasterizer {
 public:
  // Draws with source-over, or answers false when it cannot draw the stroke so (not a raster
  // painter, a transform other than rotation, uniform scale and shift, coordinates that are not
  // finite): the caller then strokes the path itself.
  static bool draw(QPainter& canvas, const QPainterPath& path, double width, const QColor& color);
  // Whether draw strokes on this painter (a path that draw declines aside).
  static bool accepts(const QPainter& canvas, double width);
};
