#include "ui/selectedbar/color_select_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QVariantAnimation>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

class ColorSelectViewTest : public WbTest {
 protected:
  // Grey of the halo left of a swatch: 255 without a halo, darker as it fades in.
  int haloGrey(int item) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    const QRectF r = view.itemRect(item);
    return qRed(image.pixel(QPointF(r.left() - 3, r.center().y()).toPoint()));
  }

  void moveTo(int item) {
    const QPointF at = view.itemRect(item).center();
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
  }

  ColorSelectView view;
};

TEST_F(ColorSelectViewTest, TheHoverHaloFadesInOnEachSwatch) {
  view.setCurrent(QColor(0xFFE62222));  // the blue ring sits on swatch 2, away from the probes
  ASSERT_EQ(haloGrey(6), 255);
  moveTo(6);
  EXPECT_EQ(haloGrey(6), 255) << "the halo starts invisible";
  QTRY_COMPARE_WITH_TIMEOUT(haloGrey(6), 225, 5000);

  moveTo(7);
  EXPECT_EQ(haloGrey(6), 255) << "the halo leaves with the mouse";
  EXPECT_EQ(haloGrey(7), 255) << "and fades in again on the next swatch";
  QTRY_COMPARE_WITH_TIMEOUT(haloGrey(7), 225, 5000);
}

// The fade's own clock, held and set: the halo darkens evenly and is whole at 180 ms.
TEST_F(ColorSelectViewTest, TheHaloTakesOneHundredAndEightyMillisecondsToFadeIn) {
  view.setCurrent(QColor(0xFFE62222));
  auto* fade = view.findChild<QVariantAnimation*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 180);
  moveTo(6);
  ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
  fade->pause();
  // Black at 30 of 255 over white, in proportion to the time.
  for (const auto& [ms, grey] :
       std::vector<std::pair<int, int>>{{0, 255}, {45, 247}, {90, 240}, {135, 232}, {180, 225}}) {
    fade->setCurrentTime(ms);
    EXPECT_EQ(haloGrey(6), grey) << ms << " ms";
  }
}

}  // namespace
