#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <array>
#include <optional>

#include "graphic/f_graphic.h"

// normal frames have handles; noPoint frames (text alone) only an outline.
enum class SelectType { normal, noPoint };

// The frame the select tool shows around a selection: dashed outline, eight square handles and a
// rotation handle above the top edge. Point arrays hold TL, TR, BR, BL and the handle point H as
// [x, y] pairs, in board pixels.
class FGraphicSelected : public FGraphic {
 public:
  using Points = std::array<double, 10>;

  // Hit codes of checkTransformState.
  static constexpr int kHitNone = -1;
  static constexpr int kHitInside = 0;
  static constexpr int kHitTopLeft = 5;
  static constexpr int kHitTopRight = 6;
  static constexpr int kHitTop = 7;
  static constexpr int kHitRight = 8;
  static constexpr int kHitBottomLeft = 9;
  static constexpr int kHitBottomRight = 10;
  static constexpr int kHitBottom = 11;
  static constexpr int kHitLeft = 12;
  static constexpr int kHitRotate = 16;

  // Shared by all frames: the rotation handle stands circleLength - 8 beyond the top edge.
  static inline double circleLength = 30;
  // The drawn rotation handle is lifted this far above its hit-test point.
  static constexpr double kHandleLift = 15;
  static constexpr double kHandleSide = 16;
  static constexpr double kMinWidth = 10;

  FGraphicSelected();

  int getType() const override;

  // rect holds left, top, right, bottom; a frame narrower than 10 px is widened to the left.
  void setSelectedRect(const QRectF& rect);
  void setCircleRadius(double radius) { circleRadius = radius; }
  void setRotationHandleBitmap(const QImage& image, int size);
  void beginRotate() { isRotating = true; }
  void endRotate() { isRotating = false; }

  // The transform matrix is never applied to the canvas: displayPoints hold the moved frame.
  void draw(QPainter& canvas) override;
  void onDraw(QPainter& canvas) override;
  void onEndDraw(QPainter& canvas);
  void transformEnd() override;
  // Moves the hit-test points by an incremental matrix at once.
  void transformPoint(const Matrix4& m);
  static void mapPoints(Points& points, const Matrix4& m);
  void clearMatrix();

  int checkTransformState(QPointF point) const;
  // 0 TL, 1 top middle, 2 TR, 3 right middle, 4 BR, 5 bottom middle, 6 BL, 7 left middle,
  // 8 centre; of the current points.
  std::optional<QPointF> getCornerPoint(int i) const;
  double getWidth() const;
  double getHeight() const;
  QRectF getBound() override;
  // The outline's sides and the handles on them, and the rotation handle.
  std::vector<QRectF> drawnAreas() override;
  // How far the bound reaches beyond the box: the handles, or the rotation icon when loaded.
  double handleMargin() const;

  QPen outlinePaint;
  QColor handleColor;
  Points currentPoints{};
  Points basePoints{};
  Points displayPoints{};
  QPainterPath outlinePath;
  QPainterPath hitPath;
  double circleRadius = 12;
  std::optional<QImage> rotationIcon;
  int rotationIconSize = 0;
  bool isRotating = false;
  SelectType selectType = SelectType::normal;

 private:
  static QPointF corner(const Points& p, int i) { return QPointF(p[2 * i], p[2 * i + 1]); }
  // The handle point of the four corners: the middle of the top edge moved "up" by
  // circleLength - 8.
  static QPointF handleOf(const Points& p);
  static QPainterPath polygonOf(const Points& p);
  void setDisplayHandle();
  bool hasIcon() const { return rotationIcon && rotationIconSize >= 1; }
  void drawRotationHandle(QPainter& canvas);
};

using FGraphicSelectedPtr = std::shared_ptr<FGraphicSelected>;
