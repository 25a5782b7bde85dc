#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>

#include "graphic/f_graphic.h"

// The lasso of the select tool: a dashed red line along the smoothed pointer path over a
// translucent fill of the enclosed area. Shown only; the selection uses the raw pointer path.
class FGraphicDashLine : public FGraphic {
 public:
  FGraphicDashLine();

  int getType() const override;

  // Both answer getBound.
  QRectF moveTo(QPointF p);
  QRectF line2(QPointF p);
  // No contour of non-zero length yet.
  bool isEmpty() const;
  QRectF getBound() override;
  void onDraw(QPainter& canvas) override;
  void unload() override;

  QPainterPath outlinePath;
  QPainterPath fillPath;
  QPen outlinePaint;
  QBrush fillPaint;
};

using FGraphicDashLinePtr = std::shared_ptr<FGraphicDashLine>;
