#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The closed straight-sided shapes with a fixed number of vertices (triangle, quadrilateral,
// pentagon): one design that differs only in the count, the bound factor and the type.
class FGraphicPolygon : public FGraphicClosedShape {
 public:
  // Rebuilds path from the drawn vertices.
  void updateDrawingCoordinates();

  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  void transformEnd() override;
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  // The eraser test: a vertex inside, a corner inside a filled shape (even-odd ray casting), or
  // an edge touching a side.
  bool intersectRegion(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return intersectRegion(rect); }

  std::vector<QPointF> points;
  std::vector<QPointF> transformedPoints;

 protected:
  FGraphicPolygon(size_t vertexCount, double boundFactor);
  // Both copies take the vertices (the count is kept), then the outline is rebuilt.
  void setVertices(const std::vector<QPointF>& vertices);
  // The copy steps after its creation: id, geometry, colour, size, canvas, matrices, props, end.
  void copyInto(FGraphicPolygon& copy);

 private:
  std::vector<QPointF> transformedPixels() const;
  double boundFactor_;
};
