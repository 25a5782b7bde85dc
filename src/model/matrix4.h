#pragma once

#include <QPointF>
#include <QTransform>
#include <array>
#include <optional>

// 4 x 4 matrix of doubles, column-major (entry (row, col) at col * 4 + row), as peers exchange it.
class Matrix4 {
 public:
  Matrix4();  // identity
  explicit Matrix4(const std::array<double, 16>& values);

  static Matrix4 identity();
  static Matrix4 zero();
  static Matrix4 translationValues(double x, double y, double z = 0);
  static Matrix4 diagonal3Values(double x, double y, double z = 1);
  static Matrix4 rotationZ(double radians);

  double operator[](int i) const { return m_[i]; }
  double& operator[](int i) { return m_[i]; }
  double entry(int row, int col) const { return m_[col * 4 + row]; }
  void setEntry(int row, int col, double v) { m_[col * 4 + row] = v; }
  const std::array<double, 16>& storage() const { return m_; }

  Matrix4 operator*(const Matrix4& o) const;
  bool operator==(const Matrix4& o) const { return m_ == o.m_; }

  // In-place post-multiplication: this := this * T (the new step acts first on points).
  void translate(double x, double y, double z = 0);
  void scale(double x, double y, double z = 1);
  void rotateZ(double radians);

  // Empty when the matrix is singular.
  std::optional<Matrix4> inverted() const;
  bool isIdentity() const;

  double translationX() const { return m_[12]; }
  double translationY() const { return m_[13]; }

  QPointF map(const QPointF& p) const;        // point: linear part plus translation
  QPointF mapVector(const QPointF& v) const;  // vector: linear part only
  QTransform toTransform() const;             // the 2-D affine part for QPainter

 private:
  std::array<double, 16> m_;
};
