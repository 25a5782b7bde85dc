#include "model/math_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SegCase {
  QPointF a, b, c, d;
  bool intersect3;
  bool doLines;
};

TEST(MathUtilsTest, SegmentTests) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SegCase cases[] = {
      {{0, 0}, {2, 2}, {2, 2}, {3, 0}, true, true},    // shared end point
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false, false},  // collinear, apart
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true, true},    // collinear overlap
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true},    // proper crossing
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false},  // parallel
      {{0, 0}, {2, 0}, {1, 0}, {1, 5}, true, true},    // end point on the other segment
      {{0, 0}, {1, 1}, {3, 0}, {2, 1}, false, false},  // boxes apart
      {{nan, 0}, {1, 1}, {0, 1}, {1, 0}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a.x() << "," << c.a.y() << " " << c.c.x() << "," << c.c.y());
    EXPECT_EQ(MathUtils::_intersect3(c.a, c.b, c.c, c.d), c.intersect3);
    EXPECT_EQ(MathUtils::doLinesIntersect(c.a, c.b, c.c, c.d), c.doLines);
  }
}

TEST(MathUtilsTest, PointInCircleCountsBoundary) {
  EXPECT_TRUE(MathUtils::isPointInCircle({3, 4}, 0, 0, 5));
  EXPECT_FALSE(MathUtils::isPointInCircle({3, 4.01}, 0, 0, 5));
  EXPECT_FALSE(MathUtils::isPointInCircle({std::nan(""), 0}, 0, 0, 5));
}

TEST(MathUtilsTest, RayCasting) {
  const std::vector<QPointF> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_TRUE(MathUtils::rayCastingAlgorithm({0.5, 0.5}, square));
  EXPECT_FALSE(MathUtils::rayCastingAlgorithm({1.5, 0.5}, square));
  EXPECT_FALSE(MathUtils::rayCastingAlgorithm({0.5, 0.5}, {}));
  // Concave polygon: the notch is outside.
  const std::vector<QPointF> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  EXPECT_FALSE(MathUtils::rayCastingAlgorithm({1.5, 2}, u));
  EXPECT_TRUE(MathUtils::rayCastingAlgorithm({0.5, 2}, u));
}

TEST(MathUtilsTest, KeepDecimalTruncates) {
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(2, 1.239), 1.23);
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(2, -1.239), -1.23);
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(0, 3.99), 3.0);
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(12, 0.1234567890129), 0.123456789012);
  // Large and non-finite values never overflow an integer.
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(12, 1e300), 1e300);
  EXPECT_DOUBLE_EQ(MathUtils::keepDecimal(12, 123456.5), 123456.5);
  EXPECT_EQ(MathUtils::keepDecimal(12, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(MathUtils::keepDecimal(12, std::nan("")), 0);
}

TEST(MathUtilsTest, RelativeAndAbsoluteMatrices) {
  Matrix4 m = Matrix4::rotationZ(0.3);
  m[12] = 160;
  m[13] = 90;
  const Matrix4 rel = MathUtils::absoluteToRelativeMatrix(m, 1600, 900);
  EXPECT_DOUBLE_EQ(rel[12], 0.1);
  EXPECT_DOUBLE_EQ(rel[13], 0.1);
  EXPECT_DOUBLE_EQ(rel[0], m[0]);
  const Matrix4 back = MathUtils::relativeToAbsoluteMatrix(rel, 1600, 900);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], m[i], 1e-9);
  EXPECT_TRUE(MathUtils::absoluteToRelativeMatrix(m, 0, 900).isIdentity());
}

TEST(MathUtilsTest, ReverseMatrix) {
  Matrix4 m = Matrix4::translationValues(5, -3) * Matrix4::diagonal3Values(2, 4);
  const Matrix4 inv = MathUtils::getReverseMatrix(m);
  const QPointF p = m.map({1, 1});
  EXPECT_EQ(p, QPointF(7, 1));
  const QPointF q = inv.map(p);
  EXPECT_NEAR(q.x(), 1, 1e-12);
  EXPECT_NEAR(q.y(), 1, 1e-12);
  EXPECT_TRUE(MathUtils::getReverseMatrix(Matrix4::diagonal3Values(0, 1)).isIdentity());
}

TEST(MathUtilsTest, HalfOpenRectangles) {
  const QRectF r(0, 0, 10, 10);
  EXPECT_TRUE(MathUtils::rectContains(r, {0, 0}));
  EXPECT_FALSE(MathUtils::rectContains(r, {10, 5}));
  EXPECT_FALSE(MathUtils::rectContains(r, {5, 10}));
  EXPECT_FALSE(MathUtils::rectsOverlap(r, QRectF(10, 0, 5, 5)));  // edges touch only
  EXPECT_TRUE(MathUtils::rectsOverlap(r, QRectF(9.5, 9.5, 5, 5)));
  EXPECT_TRUE(MathUtils::rectIsEmpty(QRectF(3, 3, 0, 5)));
}

}  // namespace
