#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_shape.h"
#include "graphic/pen/line_type.h"

// A segment with solid (filled triangle) or hollow (open chevron) heads at one or both ends.
class FGraphicArrowLine : public FGraphic, public FAutoUpdateColorInterface {
 public:
  FGraphicArrowLine() = default;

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

  void setStrokeSize(double size);
  double getStrokeSize() const { return linePaint.strokeWidth; }
  void setStrokeColor(const QColor& c);
  QColor getStrokeColor() const { return linePaint.color; }
  QRgb getGraphicColor() override { return linePaint.color.rgba(); }
  void setGraphicColor(QRgb argb) override { setStrokeColor(QColor::fromRgba(argb)); }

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

  int alpha = 255;
  LineType lineType = LineType::LINE;
  double baseStrokeSize = -1;
  ShapePaint linePaint = ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin);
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
