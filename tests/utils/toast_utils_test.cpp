/*
 * Tests a toast of which only one is kept: showing it again restarts its time and replaces its
 * text, and it goes when the time is up or its window dies. Its state is static, so
 * resetForTests() runs before and after each test to keep one test's toast out of the next. Tests
 * ask for it with a child widget and expect it centred over the whole window.
 */
#include "utils/toast_utils.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/test_support.h"

namespace {

class ToastUtilsTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    ToastUtils::resetForTests();
    window.resize(800, 600);
    board = new QWidget(&window);
    window.show();
  }
  void TearDown() override { ToastUtils::resetForTests(); }

  // Counts in the widget tree and not through entry(), so a second toast left behind would be
  // noticed.
  int toastsIn(const QWidget& w) const {
    int n = 0;
    for (auto* t : w.findChildren<QWidget*>())
      n += dynamic_cast<ToastContent*>(t) && t->isVisible();
    return n;
  }

  QWidget window;
  QWidget* board = nullptr;
};

TEST_F(ToastUtilsTest, ShowsOneCentredToastWithTheText) {
  ToastUtils::showToast(board);
  ASSERT_TRUE(ToastUtils::isShown());
  auto* toast = dynamic_cast<ToastContent*>(ToastUtils::entry());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->parentWidget(), &window);  // over the whole window, not inside the board
  EXPECT_EQ(toast->text(), QStringLiteral("服务器连接失败"));
  EXPECT_EQ(toast->geometry().center(), window.rect().center());
  EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_GT(ToastUtils::remainingTime(), 2900);

  // No new showToast() follows, so the shown toast has to follow the window's size by itself.
  window.resize(1000, 700);
  EXPECT_EQ(toast->geometry().center(), window.rect().center());
}

TEST_F(ToastUtilsTest, RepeatedFailuresKeepOneToastUntilTheLastOnesTimeIsUp) {
  ToastUtils::setDurationForTests(300);
  ToastUtils::showToast(board);
  QTest::qWait(120);
  // At most about 180 of the 300 ms are left here, so a larger value after the second call shows a
  // restart.
  const int leftBefore = ToastUtils::remainingTime();
  ToastUtils::showToast(board);
  EXPECT_GT(ToastUtils::remainingTime(), leftBefore);  // the timer starts again
  EXPECT_EQ(toastsIn(window), 1);

  ASSERT_TRUE(QTest::qWaitFor([] { return !ToastUtils::isShown(); }, 3000));
  EXPECT_EQ(ToastUtils::entry(), nullptr);
  QTest::qWait(1);  // deleteLater
  EXPECT_EQ(toastsIn(window), 0);
  EXPECT_EQ(ToastUtils::remainingTime(), -1);
}

// The board also tells why it takes no input yet: the shown toast then says the newest text.
TEST_F(ToastUtilsTest, AToastWithAnotherTextReplacesTheShownText) {
  ToastUtils::showToast(board);
  ToastUtils::showToast(board, QStringLiteral("开始链接服务器"));
  EXPECT_EQ(toastsIn(window), 1);
  auto* toast = dynamic_cast<ToastContent*>(ToastUtils::entry());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->text(), QStringLiteral("开始链接服务器"));
  EXPECT_EQ(toast->geometry().center(), window.rect().center());
  // Without a text of its own the call brings back the default one, not the text shown last.
  ToastUtils::showToast(board);
  EXPECT_EQ(toast->text(), QStringLiteral("服务器连接失败"));
}

TEST_F(ToastUtilsTest, AGoneWindowDoesNotKeepTheToastAlive) {
  {
    QWidget other;
    other.show();
    ToastUtils::showToast(&other);
  }
  ToastUtils::showToast(board);  // the old entry died with its window: a new toast appears
  ASSERT_NE(ToastUtils::entry(), nullptr);
  EXPECT_EQ(ToastUtils::entry()->parentWidget(), &window);
}

}  // namespace
