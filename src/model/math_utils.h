#pragma once

#include <QPointF>
#include <QRectF>
#include <span>
#include <vector>

#include "model/matrix4.h"

// Plane geometry of the hit tests and the pixel/relative matrix conversions.
class MathUtils {
 public:
  // Segment a-b meets c-d; touching, shared ends and collinear overlap count.
  // Whole pixels from a size that may come from outside: truncated, clamped to int, 0 when not
  // finite.
  static int truncatedToInt(double v);
  static bool _intersect3(QPointF a, QPointF b, QPointF c, QPointF d);
  static double _mult(QPointF p1, QPointF p2, QPointF p0);
  static bool isPointInCircle(QPointF p, double cx, double cy, double r);
  static double direction(QPointF p, QPointF q, QPointF r);
  static bool isOnSegment(QPointF p, QPointF q, QPointF r);
  // Eraser edge test: strict crossing, or an end point lying on the other segment.
  static bool doLinesIntersect(QPointF p1, QPointF p2, QPointF p3, QPointF p4);
  // Even-odd rule with a ray towards +x.
  static bool rayCastingAlgorithm(QPointF point, const std::vector<QPointF>& polygon);
  // x cut (towards zero) to n decimals; a non-finite x gives 0.
  static double keepDecimal(int n, double x);
  static Matrix4 absoluteToRelativeMatrix(const Matrix4& m, double sx, double sy);
  static Matrix4 relativeToAbsoluteMatrix(const Matrix4& m, double sx, double sy);
  // Inverse, or identity (with a log line) when m is singular.
  static Matrix4 getReverseMatrix(const Matrix4& m);

  // The board's rectangles are half-open: left <= x < right, top <= y < bottom.
  static bool rectContains(const QRectF& r, QPointF p);
  static bool rectsOverlap(const QRectF& a, const QRectF& b);
  static bool rectIsEmpty(const QRectF& r);
  // Smallest rectangle holding both (edges from min/max, no empty-rectangle special case).
  static QRectF rectExpandToInclude(const QRectF& a, const QRectF& b);
  // Smallest rectangle holding every point; an empty one for no points.
  static QRectF boundsOf(std::span<const QPointF> points);
  // The union of two areas where an empty rectangle stands for no area at all.
  static QRectF uniteAreas(const QRectF& a, const QRectF& b) {
    return a.isEmpty() ? b : b.isEmpty() ? a : a.united(b);
  }
};
