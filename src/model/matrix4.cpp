/*
 * Builds, multiplies, inverts and applies 4 x 4 matrices whose entries lie in m_ column by column,
 * which puts the translation at 12, 13 and 14. The factories start from the identity or zero and
 * overwrite just the entries they need. translate, scale and rotateZ build such a matrix and
 * multiply it on the right, so the latest call acts first on a point. map, mapVector and
 * toTransform carry the result over to Qt's 2-D types and leave z out.
 */
#include "model/matrix4.h"

#include <cmath>

Matrix4::Matrix4() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Matrix4::Matrix4(const std::array<double, 16>& values) : m_(values) {}

Matrix4 Matrix4::identity() { return Matrix4(); }

Matrix4 Matrix4::zero() { return Matrix4(std::array<double, 16>{}); }

Matrix4 Matrix4::translationValues(double x, double y, double z) {
  Matrix4 r;
  r.m_[12] = x;
  r.m_[13] = y;
  r.m_[14] = z;
  return r;
}

Matrix4 Matrix4::diagonal3Values(double x, double y, double z) {
  Matrix4 r;
  r.m_[0] = x;
  r.m_[5] = y;
  r.m_[10] = z;
  return r;
}

// A positive angle turns +x towards +y: at a quarter turn (1,0) maps to about (0,1), which looks
// clockwise on a canvas whose y axis points down.
Matrix4 Matrix4::rotationZ(double radians) {
  Matrix4 r;
  const double c = std::cos(radians), s = std::sin(radians);
  r.m_[0] = c;
  r.m_[1] = s;
  r.m_[4] = -s;
  r.m_[5] = c;
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  // The product is collected in a separate matrix, because each entry of both operands is read
  // several times.
  Matrix4 r = zero();
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += entry(row, k) * o.entry(k, col);
      r.setEntry(row, col, sum);
    }
  return r;
}

// After translate(10, 0) and then scale(2, 2), the point (1,0) is first scaled to (2,0) and then
// moved to (12,0).
void Matrix4::translate(double x, double y, double z) {
  *this = *this * translationValues(x, y, z);
}

void Matrix4::scale(double x, double y, double z) { *this = *this * diagonal3Values(x, y, z); }

void Matrix4::rotateZ(double radians) { *this = *this * rotationZ(radians); }

std::optional<Matrix4> Matrix4::inverted() const {
  // Cofactor expansion; exact enough for the affine matrices the board uses.
  const auto& a = m_;
  // inv first collects the transposed cofactors; dividing them by the determinant at the end makes
  // it the inverse. For scale 2 in x and y with x translation 10, inv[0] is 2, inv[12] is -20 and
  // det is 4, giving 0.5 and -5, so 12 maps back to 1.
  std::array<double, 16> inv{};
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the entries a[0] to a[3], reusing cofactors already computed, so it must run
  // before the division changes inv.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Only an exact zero counts as singular; a tiny determinant still gives an inverse, with very
  // large entries. The finite check also catches NaN and overflow.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  for (double& v : inv) v /= det;
  return Matrix4(inv);
}

// Compares exactly, with no tolerance, so a rotation followed by its reverse may fail this through
// rounding.
bool Matrix4::isIdentity() const { return *this == Matrix4(); }

// Treats the point as (x, y, 0, 1) and does not divide by w, so entries 3, 7 and 15 have no
// influence here. toTransform does pass them on, so the two agree when these are 0, 0 and 1.
QPointF Matrix4::map(const QPointF& p) const {
  return {m_[0] * p.x() + m_[4] * p.y() + m_[12], m_[1] * p.x() + m_[5] * p.y() + m_[13]};
}

// Suits differences between points, such as a drag distance, which a translation must leave
// unchanged.
QPointF Matrix4::mapVector(const QPointF& v) const {
  return {m_[0] * v.x() + m_[4] * v.y(), m_[1] * v.x() + m_[5] * v.y()};
}

QTransform Matrix4::toTransform() const {
  // QTransform maps row vectors: x' = m11 x + m21 y + dx.
  return QTransform(m_[0], m_[1], m_[3], m_[4], m_[5], m_[7], m_[12], m_[13], m_[15]);
}
