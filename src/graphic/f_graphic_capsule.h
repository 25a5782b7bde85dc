#pragma once

#include <QPainterPath>
#include <QRectF>

#include "graphic/f_graphic_shape.h"
#include "graphic/pen/f_shape_transparent_type.h"

// The capsule tool's shape: an axis-aligned rectangle with corners rounded by 0.2 x its shorter
// side.
class FGraphicCapsule : public FGraphicClosedShape {
 public:
  FGraphicCapsule();

  int getType() const override;
  // Sets the drawn and the transformed rectangle (normalised) and rebuilds the outline.
  void setCapsuleRect(const QRectF& r);
  void updateDrawCapsule();
  // The rounded rectangle of a normalised rectangle, in pixels.
  QPainterPath roundedRectPath(const QRectF& r) const;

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
  std::shared_ptr<FGraphic> clone() override;

  QRectF rect;
  QRectF transformedRect;

 private:
  void _initialize();
  QPainterPath transformedOutline() const;
};
