#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The hexagon tool's shape: six vertices, outline rebuilt when drawn or copied.
class FGraphicHexagon : public FGraphic, public FAutoUpdateColorInterface {
 public:
  FGraphicHexagon() = default;

  int getType() const override;
  // Sets the drawn and the transformed vertices; the outline follows at the next draw.
  void setPathPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF p4, QPointF p5);
  // Rebuilds path from the drawn vertices.
  void lineTo();

  void setStrokeSize(double size);
  double getStrokeSize() const { return strokePaint.strokeWidth; }
  void setStrokeColor(const QColor& c);
  QColor getStrokeColor() const { return strokePaint.color; }
  QRgb getGraphicColor() override { return strokePaint.color.rgba(); }
  void setGraphicColor(QRgb argb) override { setStrokeColor(QColor::fromRgba(argb)); }
  // Throws std::invalid_argument for an unknown code.
  void setShapeType(int code) { shapeType = FShapeTransparentType::fromInt(code); }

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
  Json getProps() override;
  bool modify(const Json& props) override;

  int alpha = 255;  // never drawn
  double baseStrokeSize = -1;
  std::vector<QPointF> points = std::vector<QPointF>(6, QPointF(0, 0));
  std::vector<QPointF> transformedPoints = std::vector<QPointF>(6, QPointF(0, 0));
  QPainterPath path;
  ShapePaint strokePaint = ShapePaint::stroke(Qt::FlatCap, Qt::SvgMiterJoin);
  ShapePaint fillPaint = ShapePaint::fill();
  ShapePaint semiPaint = ShapePaint::fill();
  FShapeTransparentType shapeType = FShapeTransparentType::fullyTransparent;

 private:
  std::vector<QPointF> transformedPixels() const;
};
