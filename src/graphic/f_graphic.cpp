/*
 * Handles what graphics share: drawing under a transform, the index property and the scale from
 * normalised to pixel coordinates. Two matrices describe the same transform, one in pixels for
 * drawing and one relative to the pixel scale. transform changes the pixel matrix and derives the
 * relative one, while updateTransformMatrix goes the other way after the scale has changed.
 */
#include "graphic/f_graphic.h"

#include <QDebug>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "model/utils.h"

void FGraphic::draw(QPainter& canvas) {
  if (!shown) return;
  if (!transformMatrix) {
    onDraw(canvas);
    return;
  }
  canvas.save();
  // Combines with the painter's present transform instead of replacing it.
  canvas.setTransform(transformMatrix->toTransform(), true);
  onDraw(canvas);
  canvas.restore();
}

void FGraphic::transform(const Matrix4& m) {
  // Multiplying from the left applies the new step after all earlier ones.
  transformMatrix = m * transformMatrix.value_or(Matrix4::identity());
  const auto [sx, sy] = pixelScale();
  relativeMatrix = MathUtils::absoluteToRelativeMatrix(*transformMatrix, sx, sy);
}

Json FGraphic::getProps() {
  Json props = Json::object();
  props["index"] = index;
  return props;
}

bool FGraphic::modify(const Json& props) {
  if (!props.is_object()) return false;
  const auto it = props.find("index");
  if (it == props.end()) return true;
  // Checked before index is assigned: 3.5 gives false and leaves the old index, while a missing
  // index counts as success.
  const auto value = Utils::_convertNumber<int>(*it);
  if (!it->is_number_integer() || !value) return false;
  index = *value;
  return true;
}

bool FGraphic::intersect(QPointF, QPointF) { return false; }

bool FGraphic::intersectPath(const QPainterPath&) { return false; }

void FGraphic::setCanvasSize(int width, int height) {
  curWidth = width;
  curHeight = height;
}

void FGraphic::setTransformMatrix(const std::optional<Matrix4>& m) {
  transformMatrix = m.value_or(Matrix4::identity());
}

void FGraphic::setRelativeMatrix(const std::optional<Matrix4>& m) {
  relativeMatrix = m.value_or(Matrix4::identity());
}

void FGraphic::updateTransformMatrix() {
  if (!relativeMatrix) relativeMatrix = Matrix4::identity();
  const auto [sx, sy] = pixelScale();
  transformMatrix = MathUtils::relativeToAbsoluteMatrix(*relativeMatrix, sx, sy);
}

double FGraphic::mapRadius(const Matrix4& m, double r) {
  // Column lengths are the stretch along each axis, and the larger one wins: a scale of 2 by 3
  // turns radius 4 into 12.
  const double c0 = std::hypot(m.entry(0, 0), m.entry(1, 0));
  const double c1 = std::hypot(m.entry(0, 1), m.entry(1, 1));
  return r * std::max(c0, c1);
}

std::string FGraphic::generateCloneGraphicId() {
  std::string s;
  for (int i = 0; i < 3; ++i) s += std::to_string(65 + QRandomGenerator::global()->bounded(25));
  return s;
}

std::string FGraphic::makeCloneGid() const {
  return gid + "_c_" + generateCloneGraphicId() + "_" + std::to_string(Utils::getCurrentTS() % 100);
}

void FGraphic::debugMatrix(const Matrix4& m) {
  QString line;
  for (int row = 0; row < 4; ++row) {
    line += QStringLiteral("[");
    for (int col = 0; col < 4; ++col)
      line += QString::number(m.entry(row, col)) + (col < 3 ? QStringLiteral(", ") : QString());
    line += QStringLiteral("] ");
  }
  qDebug().noquote() << line;
}

PixelScale FGraphic::pixelScaleFor(int curWidth, int curHeight) {
  // On an infinite canvas a drawer width of 1000 with a canvas of 1200 on a screen of 600 gives
  // 2000. An unset screen size falls back to the drawer size, which avoids a division by zero.
  const auto& g = GlobalDataManager::instance();
  if (!g.isInfinity) return {double(g.getDrawerWidth()), double(g.getDrawerHeight())};
  if (g.screenWidth <= 0 || g.screenHeight <= 0)
    return {double(g.getDrawerWidth()), double(g.getDrawerHeight())};
  // Products in integers (64-bit: no overflow), the division in reals.
  const double sx = double(int64_t(g.getDrawerWidth()) * curWidth) / g.screenWidth;
  const double sy = double(int64_t(g.getDrawerHeight()) * curHeight) / g.screenHeight;
  return {sx, sy};
}
