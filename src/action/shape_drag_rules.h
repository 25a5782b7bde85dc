#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

// A circle as its graphic stores it: radius normalised by the smaller drawer side, centre
// normalised per axis.
struct ShapeCircle {
  double radius = 0;
  QPointF center;
};

// Turns a drag (start s, latest end e, both normalised board points) into each shape's geometry,
// and measures that geometry for the shape tools' minimum sizes. Pure: the drawer size is an
// argument. Capsule, hexagon, parallelogram, rhombus and triangle are built in normalised space
// and follow the board's aspect; circle, square and pentagon are built in pixels so that they
// keep their proportions on screen.
class ShapeDragRules {
 public:
  // The drawer size of GlobalDataManager, as doubles.
  static QSizeF drawerSize();

  // The upright rectangle spanned by the two points, whatever the drag's direction.
  static QRectF capsuleRect(QPointF s, QPointF e);
  // The drag is the diameter.
  static ShapeCircle circle(QPointF s, QPointF e, QSizeF drawer);
  // Top edge from s across dx, bottom edge ending at e, side vertices out by dx / 2.
  static std::vector<QPointF> hexagon(QPointF s, QPointF e);
  // Slanted by 0.2 x dx.
  static std::vector<QPointF> parallelogram(QPointF s, QPointF e);
  // Regular in pixels, top vertex at s; only the drag's length sets the size.
  static std::vector<QPointF> pentagon(QPointF s, QPointF e, QSizeF drawer);
  // A square in pixels with a corner at s, towards e, side the larger pixel extent:
  // top-left, top-right, bottom-right, bottom-left.
  static std::vector<QPointF> square(QPointF s, QPointF e, QSizeF drawer);
  // Vertical axis from s to (sx, ey), side vertices at mid-height dx to either side.
  static std::vector<QPointF> rhombus(QPointF s, QPointF e);
  // Apex s, base from e to e mirrored about the vertical through s.
  static std::vector<QPointF> triangle(QPointF s, QPointF e);

  static double distance(QPointF a, QPointF b);

  // Measures in pixels of normalised geometry, x scaled by sx and y by sy.
  // Sides between consecutive corners, the last back to the first.
  static std::vector<double> sides(const std::vector<QPointF>& corners, double sx, double sy);
  static double perimeter(const std::vector<QPointF>& corners, double sx, double sy);
  // True unless every side is at least minSide and the perimeter at least minPerimeter. A measure
  // that is not a finite number is too small: a shape without a real size is not kept.
  static bool isBelow(const std::vector<QPointF>& corners, double sx, double sy, double minSide,
                      double minPerimeter);
  // True unless value is a finite number of at least minimum.
  static bool isBelow(double value, double minimum);
};
