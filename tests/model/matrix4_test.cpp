#include "model/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Matrix4Test, ColumnMajorStorageAndProduct) {
  const Matrix4 t = Matrix4::translationValues(3, 4);
  EXPECT_EQ(t[12], 3);
  EXPECT_EQ(t[13], 4);
  EXPECT_EQ(t.entry(0, 3), 3);
  // (T * S) applies S first: (1,1) -> (2,3) -> (5,7).
  const Matrix4 ts = t * Matrix4::diagonal3Values(2, 3);
  EXPECT_EQ(ts.map({1, 1}), QPointF(5, 7));
  const Matrix4 st = Matrix4::diagonal3Values(2, 3) * t;
  EXPECT_EQ(st.map({1, 1}), QPointF(8, 15));
}

TEST(Matrix4Test, InPlaceStepsPostMultiply) {
  Matrix4 m;
  m.translate(10, 0);
  m.rotateZ(M_PI / 2);
  const QPointF p = m.map({1, 0});  // rotated to (0,1), then moved
  EXPECT_NEAR(p.x(), 10, 1e-12);
  EXPECT_NEAR(p.y(), 1, 1e-12);
  EXPECT_NEAR(m.mapVector({1, 0}).x(), 0, 1e-12);
}

TEST(Matrix4Test, InverseAndTransform) {
  Matrix4 m = Matrix4::translationValues(7, -2) * Matrix4::rotationZ(0.7) *
              Matrix4::diagonal3Values(1.5, 0.5);
  const auto inv = m.inverted();
  ASSERT_TRUE(inv);
  const Matrix4 id = m * *inv;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], Matrix4()[i], 1e-12);
  const QPointF viaQt = m.toTransform().map(QPointF(2, 3));
  const QPointF mine = m.map({2, 3});
  EXPECT_NEAR(viaQt.x(), mine.x(), 1e-9);
  EXPECT_NEAR(viaQt.y(), mine.y(), 1e-9);
  EXPECT_FALSE(Matrix4::zero().inverted());
}

}  // namespace
