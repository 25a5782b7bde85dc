#pragma once

#include <QPainterPath>
#include <QPointF>

#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The circle tool's shape: a centre and a radius normalised by the smaller drawer side, so it
// stays round whatever the window's aspect.
class FGraphicCircle : public FGraphicClosedShape {
 public:
  FGraphicCircle() : FGraphicClosedShape(ShapePaint::stroke(Qt::FlatCap, Qt::SvgMiterJoin)) {}

  int getType() const override;
  // Sets the drawn and the transformed circle; the outline follows at the next draw.
  void setCircle(double r, double cx, double cy);
  QPointF getCenter() const { return {centerX, centerY}; }
  // Rebuilds path from the drawn circle.
  void updateDrawingCoordinates();

  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  void transformEnd() override;
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  // The eraser test: the corner count.
  bool intersectRegion(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return intersectRegion(rect); }
  std::shared_ptr<FGraphic> clone() override;

  double centerX = 0;
  double centerY = 0;
  double radius = 0;
  double transformedCenterX = 0;
  double transformedCenterY = 0;
  double transformedRadius = 0;
};
