/*
 * Draws the selection frame and tells which part of it a point hits. setSelectedRect fills three
 * point sets: basePoints keeps the start, displayPoints is that start mapped by the whole matrix
 * in transformEnd, and currentPoints is moved step by step in transformPoint. Painting and bounds
 * read displayPoints, while handle hits and sizes read currentPoints, so both must be fed the same
 * movement to agree.
 */
#include "graphic/f_graphic_selected.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "graphic/f_graphic_type.h"
#include "graphic/path_dasher.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"

namespace {

QPointF mid(QPointF a, QPointF b) { return (a + b) / 2; }

// Open square of half size r around c: the edges do not count.
bool inSquare(QPointF p, QPointF c, double r) {
  return p.x() > c.x() - r && p.x() < c.x() + r && p.y() > c.y() - r && p.y() < c.y() + r;
}

}  // namespace

FGraphicSelected::FGraphicSelected() : handleColor(QColor::fromRgba(0xFFE62222)) {
  outlinePaint.setColor(QColor::fromRgba(0xFFE62222));
  outlinePaint.setWidthF(1.5);
  outlinePaint.setCapStyle(Qt::FlatCap);
  outlinePaint.setJoinStyle(Qt::MiterJoin);
  outlinePaint.setMiterLimit(4);
}

int FGraphicSelected::getType() const { return FGraphicType::typeSelected; }

// Scales the left edge, taken from bottom to top, to circleLength - 8. With TL (100,100), TR
// (200,100) and BL (100,180) the vector (0,-80) becomes (0,-22), giving (150,78). At zero height
// the handle stays on the top edge.
QPointF FGraphicSelected::handleOf(const Points& p) {
  QPointF v = corner(p, 0) - corner(p, 3);
  const double len = std::hypot(v.x(), v.y());
  if (len != 0) v = v / len * (circleLength - 8);
  return mid(corner(p, 0), corner(p, 1)) + v;
}

QPainterPath FGraphicSelected::polygonOf(const Points& p) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.moveTo(corner(p, 0));
  for (int i = 1; i < 4; ++i) path.lineTo(corner(p, i));
  path.closeSubpath();
  return path;
}

// Starts from the corners each time, so the lift is never added twice. It goes straight up even
// when the frame is turned.
void FGraphicSelected::setDisplayHandle() {
  const QPointF h = handleOf(displayPoints);
  displayPoints[8] = h.x();
  displayPoints[9] = h.y() - kHandleLift;
}

void FGraphicSelected::setSelectedRect(const QRectF& rect) {
  double left = rect.left();
  const double right = rect.right();
  // The right edge stays put: left 96 and right 100 give left 90. The height has no minimum.
  if (right - left < kMinWidth) left = right - kMinWidth;
  const Points corners{left,          rect.top(), right,         rect.top(), right,
                       rect.bottom(), left,       rect.bottom(), 0,          0};
  currentPoints = corners;
  const QPointF h = handleOf(currentPoints);
  currentPoints[8] = h.x();
  currentPoints[9] = h.y();
  basePoints = currentPoints;
  displayPoints = currentPoints;
  // The drawn handle stands above the hit-test one; the bound must cover it from the start.
  setDisplayHandle();
  outlinePath = polygonOf(currentPoints);
  hitPath = outlinePath;
  // basePoints already holds the new frame, so an old matrix would move it again at the next
  // transformEnd.
  transformMatrix = Matrix4::identity();
}

void FGraphicSelected::setRotationHandleBitmap(const QImage& image, int size) {
  rotationIcon = image;
  rotationIconSize = size;
}

void FGraphicSelected::draw(QPainter& canvas) {
  if (!shown || isRotating) return;
  onDraw(canvas);
  onEndDraw(canvas);
}

void FGraphicSelected::onDraw(QPainter& canvas) {
  outlinePath = polygonOf(displayPoints);
  // The inside test follows the frame just drawn.
  hitPath = outlinePath;
  const double r = GlobalDataManager::instance().getSizeRadio();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  PathDasher::draw(canvas, outlinePath, 10 * r, 5 * r, outlinePaint);
  canvas.restore();
}

void FGraphicSelected::onEndDraw(QPainter& canvas) {
  if (selectType == SelectType::noPoint) return;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(handleColor);
  const auto square = [&](QPointF c) {
    canvas.drawRect(
        QRectF(c.x() - kHandleSide / 2, c.y() - kHandleSide / 2, kHandleSide, kHandleSide));
  };
  const QPointF tl = corner(displayPoints, 0), tr = corner(displayPoints, 1);
  const QPointF br = corner(displayPoints, 2), bl = corner(displayPoints, 3);
  for (const QPointF c : {tl, tr, bl, br}) square(c);
  for (const QPointF c : {mid(tl, tr), mid(tr, br), mid(br, bl), mid(bl, tl)}) square(c);
  drawRotationHandle(canvas);
  canvas.restore();
}

void FGraphicSelected::drawRotationHandle(QPainter& canvas) {
  setDisplayHandle();
  const QPointF h = corner(displayPoints, 4);
  if (rotationIcon && rotationIconSize > 0) {
    const double s = rotationIconSize;
    canvas.setBrush(Qt::white);
    canvas.drawEllipse(h, 0.6 * s, 0.6 * s);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(QRectF(h.x() - s / 2, h.y() - s / 2, s, s), *rotationIcon);
    return;
  }
  canvas.setBrush(handleColor);
  canvas.drawEllipse(h, 8.0, 8.0);
}

void FGraphicSelected::transformEnd() {
  if (!transformMatrix) return;
  // Restarting from basePoints means the matrix must hold the whole movement since
  // setSelectedRect; calling twice gives the same frame.
  displayPoints = basePoints;
  mapPoints(displayPoints, *transformMatrix);
  setDisplayHandle();
}

// Works in place, so each matrix must hold only the new step. The handle is recomputed because
// mapping would change its distance: a scale by 2 would put it 44 from the edge instead of 22.
void FGraphicSelected::transformPoint(const Matrix4& m) {
  mapPoints(currentPoints, m);
  const QPointF h = handleOf(currentPoints);
  currentPoints[8] = h.x();
  currentPoints[9] = h.y();
  hitPath = polygonOf(currentPoints);
}

void FGraphicSelected::mapPoints(Points& points, const Matrix4& m) {
  for (int i = 0; i < 10; i += 2) {
    // Both values are read first because the second row still needs the old x.
    const double x = points[i], y = points[i + 1];
    points[i] = m[0] * x + m[4] * y + m[12];
    points[i + 1] = m[1] * x + m[5] * y + m[13];
  }
}

// Leaves the points alone; a transformEnd straight after it would return the displayed corners to
// basePoints.
void FGraphicSelected::clearMatrix() {
  if (relativeMatrix) relativeMatrix = Matrix4::identity();
  if (transformMatrix) transformMatrix = Matrix4::identity();
}

// The first match wins where targets overlap. With the default radius r is 17, so on a frame 20
// wide the top middle, 10 from the corner, reports kHitTopLeft.
int FGraphicSelected::checkTransformState(QPointF p) const {
  if (selectType == SelectType::noPoint)
    return MathUtils::rectContains(hitPath.boundingRect(), p) ? kHitInside : kHitNone;
  const double r = circleRadius + 5;
  const QPointF tl = corner(currentPoints, 0), tr = corner(currentPoints, 1);
  const QPointF br = corner(currentPoints, 2), bl = corner(currentPoints, 3);
  const std::pair<QPointF, int> handles[] = {{tl, kHitTopLeft},         {bl, kHitBottomLeft},
                                             {tr, kHitTopRight},        {br, kHitBottomRight},
                                             {mid(tl, tr), kHitTop},    {mid(tr, br), kHitRight},
                                             {mid(br, bl), kHitBottom}, {mid(bl, tl), kHitLeft}};
  for (const auto& [c, code] : handles)
    if (inSquare(p, c, r)) return code;
  double q = r;
  // A large icon widens the rotation target to half its size: 40 gives 20 instead of 17.
  if (hasIcon() && rotationIconSize / 2.0 > r) q = rotationIconSize / 2.0;
  // currentPoints keeps the handle without the lift, so it is applied here to meet the drawn one.
  const QPointF h(currentPoints[8], currentPoints[9] - kHandleLift);
  if (inSquare(p, h, q)) return kHitRotate;
  return hitPath.contains(p) ? kHitInside : kHitNone;
}

std::optional<QPointF> FGraphicSelected::getCornerPoint(int i) const {
  const QPointF tl = corner(currentPoints, 0), tr = corner(currentPoints, 1);
  const QPointF br = corner(currentPoints, 2), bl = corner(currentPoints, 3);
  switch (i) {
    case 0:
      return tl;
    case 1:
      return mid(tl, tr);
    case 2:
      return tr;
    case 3:
      return mid(tr, br);
    case 4:
      return br;
    case 5:
      return mid(br, bl);
    case 6:
      return bl;
    case 7:
      return mid(bl, tl);
    case 8:
      return mid(tl, br);
    default:
      return std::nullopt;
  }
}

// Measured along the top edge, so turning the frame does not change it.
double FGraphicSelected::getWidth() const {
  return QLineF(corner(currentPoints, 0), corner(currentPoints, 1)).length();
}

double FGraphicSelected::getHeight() const {
  return QLineF(corner(currentPoints, 0), corner(currentPoints, 3)).length();
}

// An icon of 30 gives 0.6 * 30 + 15 = 33; without one the default circleRadius of 12 exceeds 8.
double FGraphicSelected::handleMargin() const {
  return std::max(circleRadius, hasIcon() ? 0.6 * rotationIconSize + 15 : 8.0);
}

std::vector<QRectF> FGraphicSelected::drawnAreas() {
  const double g = handleMargin();
  std::vector<QRectF> areas;
  for (int i = 0; i < 4; ++i) {
    // The bottom side runs from right to left and has a negative width; normalizing makes the
    // adjustment below grow it outwards.
    const QRectF side =
        QRectF(corner(displayPoints, i), corner(displayPoints, (i + 1) % 4)).normalized();
    areas.push_back(side.adjusted(-g, -g, g, g));
  }
  const QPointF handle = corner(displayPoints, 4);
  areas.emplace_back(handle.x() - g, handle.y() - g, 2 * g, 2 * g);
  return areas;
}

QRectF FGraphicSelected::getBound() {
  // Seeded from the first point: a frame partly off the board or beyond any fixed seed still
  // gets its true extent.
  double minX = displayPoints[0], maxX = displayPoints[0];
  double minY = displayPoints[1], maxY = displayPoints[1];
  // The last pair is the lifted handle, so the bound covers it too.
  for (int i = 2; i < 10; i += 2) {
    minX = std::min(minX, displayPoints[i]);
    maxX = std::max(maxX, displayPoints[i]);
    minY = std::min(minY, displayPoints[i + 1]);
    maxY = std::max(maxY, displayPoints[i + 1]);
  }
  const double g = handleMargin();
  return QRectF(QPointF(minX - g, minY - g), QPointF(maxX + g, maxY + g));
}
