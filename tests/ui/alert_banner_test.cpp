/*
 * Checks that a banner follows the alert holder it is given: setting a value shows it, and the
 * close button empties the holder, which hides it again. The tests drive the holder and real mouse
 * clicks, then read the banner's visibility, geometry and pixels.
 */
#include "ui/alert_banner.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "tests/test_support.h"

namespace {

const char* kOldPeer =
    "对方 App "
    "版本过低，可能无法正确接收或显示您当前的操作内容。为避免信息丢失，请建议对方升级至最新版本。";
const char* kNewerBoard =
    "当前白板由较新版本的 App 发起，您仍可继续使用，但部分功能可能存在兼容问题。建议更新 App "
    "以确保体验一致。";

class AlertBannerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    // The parent has to be shown, because isVisible() is false for a child of a hidden window and
    // every visibility check would fail.
    view.resize(1280, 720);
    view.show();
  }

  // The view and the holder belong to the fixture, so they outlive a banner declared inside a
  // test.
  QWidget view;
  AlertMessageHolder alert;
};

TEST_F(AlertBannerTest, NoAlertShowsNothing) {
  AlertBanner banner(alert, &view);
  EXPECT_FALSE(banner.isVisible());
}

TEST_F(AlertBannerTest, ShowsTheLatestAlertAtTheTopCentre) {
  AlertBanner banner(alert, &view);
  alert.setValue(AlertMessage::warning(kOldPeer));
  ASSERT_TRUE(banner.isVisible());
  EXPECT_EQ(banner.textLabel()->text(), QString::fromUtf8(kOldPeer));
  EXPECT_EQ(banner.y(), AlertBanner::kTop);
  // One pixel of slack, since integer geometry cannot centre every width exactly.
  EXPECT_NEAR(banner.geometry().center().x(), view.width() / 2, 1);

  alert.setValue(AlertMessage::warning(kNewerBoard));  // replaces, without closing first
  EXPECT_TRUE(banner.isVisible());
  EXPECT_EQ(banner.textLabel()->text(), QString::fromUtf8(kNewerBoard));
}

TEST_F(AlertBannerTest, CloseIconEmptiesTheHolderAndAlertsShowAgainLater) {
  AlertBanner banner(alert, &view);
  alert.setValue(AlertMessage::warning(kOldPeer));
  QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(alert.value().has_value());
  EXPECT_FALSE(banner.isVisible());

  // The same text as before must show again: closing dismisses one alert and does not mute its
  // wording.
  alert.setValue(AlertMessage::warning(kOldPeer));
  EXPECT_TRUE(banner.isVisible());
}

TEST_F(AlertBannerTest, LongTextWrapsInsideTheWindowWithCloseOnTheRight) {
  // The narrow window and the two joined messages force wrapping; a label taller than two font
  // heights shows that the text runs over several lines.
  view.resize(420, 600);
  AlertBanner banner(alert, &view);
  alert.setValue(AlertMessage::warning(std::string(kOldPeer) + kNewerBoard));
  EXPECT_LE(banner.width(), view.width() - 2 * AlertBanner::kSideMargin);
  EXPECT_GT(banner.textLabel()->height(), 2 * banner.textLabel()->fontMetrics().height());
  const QRect text = banner.textLabel()->geometry();
  const QRect close = banner.closeButton()->geometry();
  EXPECT_GE(close.left(), text.right());
  EXPECT_LE(close.right(), banner.width());
}

TEST_F(AlertBannerTest, ShortTextBannerIsOnlyAsWideAsItsContent) {
  AlertBanner banner(alert, &view);
  alert.setValue(AlertMessage::warning("短"));
  EXPECT_LT(banner.width(), 200);
}

TEST_F(AlertBannerTest, AmberBoxIsPainted) {
  AlertBanner banner(alert, &view);
  alert.setValue(AlertMessage::warning("x"));
  const QImage img = banner.grab().toImage();
  // Sampled in the middle column, 3 pixels below the top edge. High red and green with low blue
  // mean amber.
  const QColor mid = img.pixelColor(img.width() / 2, 3);
  EXPECT_GT(mid.red(), 200);
  EXPECT_GT(mid.green(), 150);
  EXPECT_LT(mid.blue(), 80);
}

// Destroys the pair in both orders. First the banner goes and the holder is set, which must not
// call the dead banner; then the holder goes and the close button is clicked, which must not touch
// the dead holder.
TEST_F(AlertBannerTest, HolderOutlivingTheBannerOrNotIsSafe) {
  auto holder = std::make_unique<AlertMessageHolder>();
  auto banner = std::make_unique<AlertBanner>(*holder, &view);
  banner.reset();
  holder->setValue(AlertMessage::warning("after the banner"));  // nobody to tell, no crash

  banner = std::make_unique<AlertBanner>(*holder, &view);
  holder.reset();
  QTest::mouseClick(banner->closeButton(), Qt::LeftButton);  // the holder is gone: nothing to do
  SUCCEED();
}

}  // namespace
