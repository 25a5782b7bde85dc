#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "graphic/f_graphic.h"
#include "graphic/pen/pen_point.h"

// Turns the normalised samples of a stroke into a path in pixels.
class Pen {
 public:
  Pen() { resetPath(); }
  virtual ~Pen() = default;

  void setCanvasSize(int width, int height) {
    curWidth = width;
    curHeight = height;
  }
  // Empties the stroke before a rebuild; filled strokes use the non-zero rule, so overlapping
  // pieces never cut holes.
  void resetPath() {
    path = QPainterPath();
    path.setFillRule(Qt::WindingFill);
    ++pathGeneration_;
  }
  // Changes whenever the path starts anew; between two changes it only grows at its end.
  quint64 pathGeneration() const { return pathGeneration_; }

  // Each returns the bounds of the piece it added (the zero rectangle when none).
  virtual QRectF moveTo(const PenPoint& sample) = 0;
  virtual QRectF lineTo(const PenPoint& sample) = 0;
  virtual void end() = 0;
  virtual void endWithPoint(const PenPoint& sample) = 0;

  QPainterPath path;
  int curWidth = 0;
  int curHeight = 0;
  double width = 0;  // in pixels: the stroke width, or the fountain pen's nib width
  // Set on a copy that a worker draws: the board's sizes belong to the UI thread and may change
  // meanwhile, so the copy takes the scale it was made at.
  std::optional<PixelScale> fixedPixelScale;

 private:
  quint64 pathGeneration_ = 0;

 protected:
  // The pixel scale is read anew at every operation, unless the copy carries its own.
  QPointF toPixels(QPointF normalised) const {
    const auto [sx, sy] =
        fixedPixelScale ? *fixedPixelScale : FGraphic::pixelScaleFor(curWidth, curHeight);
    return QPointF(normalised.x() * sx, normalised.y() * sy);
  }
};
