#pragma once

#include <QPainterPath>
#include <QRectF>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The capsule tool's shape: an axis-aligned rectangle with corners rounded by 0.2 x its shorter
// side.
class FGraphicCapsule : public FGraphic, public FAutoUpdateColorInterface {
 public:
  FGraphicCapsule();

  int getType() const override;
  // Sets the drawn and the transformed rectangle (normalised) and rebuilds the outline.
  void setCapsuleRect(const QRectF& r);
  void updateDrawCapsule();
  // The rounded rectangle of a normalised rectangle, in pixels.
  QPainterPath roundedRectPath(const QRectF& r) const;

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
  // Keeps the transformed rectangle axis-aligned: the upright box around the mapped one.
  void transformEnd() override;
  bool intersect(QPointF a, QPointF b) override;
  // Hit when the lasso and the outline overlap.
  bool intersectPath(const QPainterPath& lasso) override;
  // The eraser test: the corner count.
  bool isTouchRectIntersectWithLine(const QRectF& rect);
  bool isHitByEraser(const QRectF& rect) override { return isTouchRectIntersectWithLine(rect); }
  int countRectCornersInPath(const QRectF& rect, const QPainterPath& p) const {
    return FGraphicShape::countRectCornersInPath(rect, p);
  }
  std::shared_ptr<FGraphic> clone() override;
  Json getProps() override;
  bool modify(const Json& props) override;

  int alpha = 255;  // never drawn
  double baseStrokeSize = -1;
  QRectF rect;
  QRectF transformedRect;
  QPainterPath path;
  ShapePaint strokePaint = ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin);
  ShapePaint fillPaint = ShapePaint::fill();
  ShapePaint semiPaint = ShapePaint::fill();
  FShapeTransparentType shapeType = FShapeTransparentType::fullyTransparent;

 private:
  void _initialize();
  QPainterPath transformedOutline() const;
};
