#pragma once

#include <QPainterPath>
#include <QPointF>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The circle tool's shape: a centre and a radius normalised by the smaller drawer side, so it
// stays round whatever the window's aspect.
class FGraphicCircle : public FGraphic, public FAutoUpdateColorInterface {
 public:
  FGraphicCircle() = default;

  int getType() const override;
  // Sets the drawn and the transformed circle; the outline follows at the next draw.
  void setCircle(double r, double cx, double cy);
  QPointF getCenter() const { return {centerX, centerY}; }
  // Rebuilds path from the drawn circle.
  void updateDrawingCoordinates();

  void setStrokeSize(double size);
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
  // The eraser test: the corner count.
  bool intersectRegion(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return intersectRegion(rect); }
  int countRectCornersInPath(const QRectF& rect, const QPainterPath& p) const {
    return FGraphicShape::countRectCornersInPath(rect, p);
  }
  std::shared_ptr<FGraphic> clone() override;
  Json getProps() override;
  bool modify(const Json& props) override;

  double baseStrokeSize = -1;
  int alpha = 255;  // never drawn
  double centerX = 0;
  double centerY = 0;
  double radius = 0;
  ShapePaint strokePaint = ShapePaint::stroke(Qt::FlatCap, Qt::SvgMiterJoin);
  ShapePaint fillPaint = ShapePaint::fill();
  ShapePaint semiPaint = ShapePaint::fill();
  QPainterPath path;
  double transformedCenterX = 0;
  double transformedCenterY = 0;
  double transformedRadius = 0;
  FShapeTransparentType shapeType = FShapeTransparentType::fullyTransparent;
};
