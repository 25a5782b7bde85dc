/*
 * Compares pictures scaled by FScaledPicture with the same picture scaled directly by QImage. A
 * scaling may be begun ahead with start, and the picture may be painted into before or between
 * frames; each frame must still match the picture's current pixels, and the count of scalings
 * shows whether earlier work was used again.
 */
#include "painter/f_scaled_picture.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "tests/test_support.h"

namespace {

QImage stripes() {
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The lines lean differently and cross, so translucent colours blend: the first runs from x 10
  // to 290, the last from 263 to 169.
  for (int i = 0; i < 12; ++i) {
    p.setPen(QPen(QColor::fromHsv(30 * i, 200, 220, 180), 3));
    p.drawLine(QPointF(10 + 23 * i, 5), QPointF(290 - 11 * i, 195));
  }
  return image;
}

QImage smooth(const QImage& picture, QSize pixels) {
  return picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct ScaledCase {
  const char* name;
  bool started;  // the scaling was begun on a worker before the first frame
  // What happens to the picture between the first frame and the second.
  std::function<void(QImage&)> between;
  // An unchanged picture costs one scaling for both frames, even when start began it; a change
  // between the frames adds a second.
  int scalings;  // after both frames
};

class ScaledPictureTest : public WbTest, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledPictureTest, EachFrameShowsThePictureAsItIsNowScaledOncePerChange) {
  const ScaledCase& c = GetParam();
  const QSize pixels(210, 140);
  QImage picture = stripes();
  FScaledPicture scaled;
  if (c.started) scaled.start(picture, pixels, 1.0);
  EXPECT_EQ(scaled.scaled(picture, pixels, 1.0), smooth(picture, pixels)) << "first frame";
  // Two of the cases carry no function here, and calling an empty std::function throws.
  if (c.between) c.between(picture);
  const QImage& second = scaled.scaled(picture, pixels, 1.0);
  EXPECT_EQ(second, smooth(picture, pixels)) << "second frame";
  EXPECT_EQ(second.devicePixelRatio(), 1.0);
  EXPECT_EQ(scaled.scalings(), c.scalings);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ScaledPictureTest,
    ::testing::Values(ScaledCase{"scaled_here", false, nullptr, 1},
                      ScaledCase{"begun_on_a_worker", true, nullptr, 1},
                      ScaledCase{"drawn_into_meanwhile", true,
                                 [](QImage& p) { QPainter(&p).fillRect(40, 40, 60, 30, Qt::red); },
                                 2}),
    [](const auto& info) { return std::string(info.param.name); });

using ScaledPictureChangeTest = WbTest;

// A picture that changed after the worker began is scaled as it is now.
TEST_F(ScaledPictureChangeTest, AScalingBegunBeforeAChangeIsNotShown) {
  const QSize pixels(150, 100);
  QImage picture = stripes();
  FScaledPicture scaled;
  scaled.start(picture, pixels, 2.0);
  QPainter(&picture).fillRect(0, 0, 100, 100, Qt::blue);
  QImage expected = smooth(picture, pixels);
  // The ratio changes no pixels: the image stays 150 by 100 pixels and merely counts as 75 by 50
  // logical units.
  expected.setDevicePixelRatio(2.0);
  const QImage& shown = scaled.scaled(picture, pixels, 2.0);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(shown.devicePixelRatio(), 2.0);
}

}  // namespace
