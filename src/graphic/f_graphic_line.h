#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_shape.h"

// The straight segment of the line tool: round ends, no fill, no heads.
class FGraphicLine : public FGraphic, public FAutoUpdateColorInterface {
 public:
  FGraphicLine() = default;

  int getType() const override;
  // Rebuilds path from the drawn points.
  void lineTo();
  void setStrokeSize(double size);
  double getStrokeSize() const { return linePaint.strokeWidth; }
  void setStrokeColor(const QColor& c) { linePaint.color = c; }
  QColor getStrokeColor() const { return linePaint.color; }
  QRgb getGraphicColor() override { return linePaint.color.rgba(); }
  void setGraphicColor(QRgb argb) override { linePaint.color = QColor::fromRgba(argb); }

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

  int alpha = 255;
  double baseStrokeSize = -1;
  ShapePaint linePaint = ShapePaint::stroke(Qt::RoundCap, Qt::RoundJoin);
  // Start and end, normalised; the drawing action and the loader write both lists alike.
  std::vector<QPointF> points{QPointF(0, 0), QPointF(0, 0)};
  std::vector<QPointF> transformedPoints{QPointF(0, 0), QPointF(0, 0)};
  QPainterPath path;

 private:
  std::pair<QPointF, QPointF> transformedPixels() const;
};
