#pragma once

#include <optional>

#include "graphic/pen/pen.h"

// A smooth stroke of constant width through the midpoints of successive samples.
class NormalBezierPen : public Pen {
 public:
  QRectF moveTo(const PenPoint& sample) override;
  QRectF lineTo(const PenPoint& sample) override;
  void end() override;
  void endWithPoint(const PenPoint& sample) override;

  static QPointF getCenterPoint(QPointF a, QPointF b);

  std::optional<PenPoint> lastMidPoint;  // where the stroke currently ends
  std::optional<PenPoint> lastPoint;     // the latest sample, its point in pixels
};
