/*
 * Draws and hit-tests closed shapes with a fixed number of straight sides. Two vertex lists start
 * equal in setVertices: points feeds the drawn path, while transformedPoints takes the matrix
 * result in transformEnd and feeds the hit tests. Both are normalised and become pixels at the
 * current scale just before use.
 */
#include "graphic/f_graphic_polygon.h"

#include <algorithm>

#include "model/math_utils.h"

FGraphicPolygon::FGraphicPolygon(size_t vertexCount, double boundFactor)
    : FGraphicClosedShape(ShapePaint::stroke(Qt::FlatCap, Qt::SvgMiterJoin)),
      points(vertexCount, QPointF(0, 0)),
      transformedPoints(vertexCount, QPointF(0, 0)),
      boundFactor_(boundFactor) {}

// The shorter length wins, so the vertex count never changes: three vertices given to a pentagon
// leave its last two as they were.
void FGraphicPolygon::setVertices(const std::vector<QPointF>& vertices) {
  const size_t n = std::min(vertices.size(), points.size());
  std::copy_n(vertices.begin(), n, points.begin());
  std::copy_n(vertices.begin(), n, transformedPoints.begin());
  updateDrawingCoordinates();
}

void FGraphicPolygon::updateDrawingCoordinates() {
  const PixelScale s = pixelScale();
  std::vector<QPointF> pixels;
  pixels.reserve(points.size());
  for (const QPointF& p : points) pixels.push_back(FGraphicShape::toPixels(p, s));
  path = FGraphicShape::polygonPath(pixels);
}

void FGraphicPolygon::onDraw(QPainter& canvas) {
  setStrokeSize(baseStrokeSize);  // follows the size ratio of the moment, as the lines do
  updateDrawingCoordinates();
  drawOutline(canvas);
}

QRectF FGraphicPolygon::getBound() {
  QRectF b = path.boundingRect();
  double w = strokePaint.strokeWidth;
  if (transformMatrix) {
    b = FGraphicShape::mapRect(*transformMatrix, b);
    w = mapRadius(*transformMatrix, w);
  }
  // With factor 2 and a mapped width of 3 the box grows by 6 on each side.
  return FGraphicShape::grow(b, boundFactor_ * w);
}

void FGraphicPolygon::transformEnd() {
  if (!transformMatrix) return;
  // Maps from points, not from the previous result, so repeated calls do not add up.
  FGraphicShape::transformPoints(points, *transformMatrix, pixelScale(), transformedPoints);
}

std::vector<QPointF> FGraphicPolygon::transformedPixels() const {
  const PixelScale s = pixelScale();
  std::vector<QPointF> pixels;
  pixels.reserve(transformedPoints.size());
  for (const QPointF& p : transformedPoints) pixels.push_back(FGraphicShape::toPixels(p, s));
  return pixels;
}

bool FGraphicPolygon::intersect(QPointF a, QPointF b) {
  const QPainterPath outline = FGraphicShape::polygonPath(transformedPixels());
  return outline.contains(a) || outline.contains(b);
}

bool FGraphicPolygon::intersectPath(const QPainterPath& lasso) {
  const auto pixels = transformedPixels();
  return std::any_of(pixels.begin(), pixels.end(), [&](QPointF p) { return lasso.contains(p); });
}

bool FGraphicPolygon::intersectRegion(const QRectF& rect) {
  const auto p = transformedPixels();
  for (const QPointF& v : p)
    if (MathUtils::rectContains(rect, v)) return true;
  const QPointF lt = rect.topLeft(), rt = rect.topRight(), rb = rect.bottomRight(),
                lb = rect.bottomLeft();
  // A rectangle wholly inside an outline-only shape touches nothing drawn, so this test is for
  // filled modes.
  if (shapeType != FShapeTransparentType::fullyTransparent) {
    for (const QPointF& corner : {lt, rt, rb, lb})
      if (MathUtils::rayCastingAlgorithm(corner, p)) return true;
  }
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    // The modulo closes the outline: in a pentagon i = 4 pairs with 0.
    const QPointF a = p[i], b = p[(i + 1) % n];
    if (MathUtils::doLinesIntersect(a, b, lt, rt) || MathUtils::doLinesIntersect(a, b, rt, rb) ||
        MathUtils::doLinesIntersect(a, b, rb, lb) || MathUtils::doLinesIntersect(a, b, lb, lt))
      return true;
  }
  return false;
}

void FGraphicPolygon::copyInto(FGraphicPolygon& copy) {
  copy.gid = makeCloneGid();
  copy.setVertices(points);
  copy.setStrokeColor(getStrokeColor());
  copy.setStrokeSize(baseStrokeSize);
  copy.setCanvasSize(curWidth, curHeight);
  copy.setTransformMatrix(transformMatrix);
  copy.setRelativeMatrix(relativeMatrix);
  // The fill mode reaches the copy only here, as the "type" entry.
  copy.modify(getProps());
  // Needs the vertices and matrix set above; without a matrix the transformed vertices stay equal
  // to the plain ones.
  copy.transformEnd();
  copy.updateDrawingCoordinates();
}
