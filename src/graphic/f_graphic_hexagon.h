#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The hexagon tool's shape: six vertices, outline rebuilt when drawn or copied.
class FGraphicHexagon : public FGraphicClosedShape {
 public:
  FGraphicHexagon() : FGraphicClosedShape(ShapePaint::stroke(Qt::FlatCap, Qt::SvgMiterJoin)) {}

  int getType() const override;
  // Sets the drawn and the transformed vertices; the outline follows at the next draw.
  void setPathPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF p4, QPointF p5);
  // Rebuilds path from the drawn vertices.
  void lineTo();

  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  void transformEnd() override;
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  // The eraser test: a vertex inside, a corner inside a filled outline, or an edge crossing a
  // side (the parametric side test).
  bool isTouchRectIntersectWithLine(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return isTouchRectIntersectWithLine(rect); }
  std::shared_ptr<FGraphic> clone() override;
  // Writes "alpha" before "fill".
  Json getProps() override;

  std::vector<QPointF> points = std::vector<QPointF>(6, QPointF(0, 0));
  std::vector<QPointF> transformedPoints = std::vector<QPointF>(6, QPointF(0, 0));

 private:
  std::vector<QPointF> transformedPixels() const;
};
