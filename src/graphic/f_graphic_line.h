#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_graphic_shape.h"

// The straight segment of the line tool: round ends, no fill, no heads.
class FGraphicLine : public FGraphicShape {
 public:
  FGraphicLine() : FGraphicShape(ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin)) {}

  int getType() const override;
  // Rebuilds path from the drawn points.
  void lineTo();
  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  void transformEnd() override;
  // Length of the transformed segment in drawer pixels.
  double getLineLength() const;
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  // The eraser test: an end inside the rectangle, else a side crossed.
  bool isTouchRectIntersectWithLine(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return isTouchRectIntersectWithLine(rect); }
  std::shared_ptr<FGraphic> clone() override;
  Json getProps() override;
  bool modify(const Json& props) override;

  // Start and end, normalised; the drawing action and the loader write both lists alike.
  std::vector<QPointF> points{QPointF(0, 0), QPointF(0, 0)};
  std::vector<QPointF> transformedPoints{QPointF(0, 0), QPointF(0, 0)};
  QPainterPath path;

 private:
  std::pair<QPointF, QPointF> transformedPixels() const;
};
