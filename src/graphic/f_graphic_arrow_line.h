#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_graphic_shape.h"
#include "graphic/pen/line_type.h"

// A segment with solid (filled triangle) or hollow (open chevron) heads at one or both ends.
class FGraphicArrowLine : public FGraphicShape {
 public:
  FGraphicArrowLine() : FGraphicShape(ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin)) {}

  int getType() const override;
  // Sets the drawn point and its transformed copy (0 start, 1 end); the paths follow at the
  // next draw.
  void setPathPoint(int index, QPointF p);
  // Rebuilds both paths for the arrow kind.
  void lineTo();
  void setSolidSingleArrow();
  void setSolidDoubleArrow();
  void setHollowSingleArrow();
  void setHollowDoubleArrow();
  // Appends an open head at tip, its wings of length len pointing back towards tail.
  void drawOpenArrow(QPointF tail, QPointF tip, QPainterPath& path, double len);

  // The heads follow the line's size and colour.
  void setStrokeSize(double size) override;
  void setStrokeColor(const QColor& c) override;

  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  void transformEnd() override;
  double getLineLength() const;
  // Below this length the arrow tool drops the arrow: its heads would not fit.
  double getMinimumDrawableLength() const;
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  bool isTouchRectIntersectWithLine(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return isTouchRectIntersectWithLine(rect); }
  bool _intersectsWithEdge(QPointF p1, QPointF p2, QPointF p3, QPointF p4) const;
  std::shared_ptr<FGraphic> clone() override;
  Json getProps() override;
  bool modify(const Json& props) override;

  LineType lineType = LineType::LINE;
  ShapePaint headPaint = headPaintDefault();
  std::vector<QPointF> points{QPointF(0, 0), QPointF(0, 0)};
  std::vector<QPointF> transformedPoints{QPointF(0, 0), QPointF(0, 0)};
  QPainterPath linePath;
  QPainterPath headPath;

 private:
  static ShapePaint headPaintDefault();
  // The wing length: the width times a factor that favours thin lines, times sqrt(3).
  double wingLength() const;
  std::pair<QPointF, QPointF> drawnPixels() const;
  std::pair<QPointF, QPointF> transformedPixels() const;
};
