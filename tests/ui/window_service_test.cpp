/*
 * Checks that the window service reports each resize at once but the end of resizing a single
 * time, after a quiet period, and that a removed listener hears nothing more.
 */
#include "ui/window_service.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "tests/test_support.h"

namespace {

struct CountingListener : WindowListener {
  void onWindowResize() override { ++resize; }
  void onWindowResized() override { ++resized; }
  void onWindowClose() override { ++close; }
  int resize = 0, resized = 0, close = 0;
};

class WindowServiceTest : public WbTest {};

TEST_F(WindowServiceTest, ResizeEndsAfterAQuietPeriod) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto& service = WindowService::instance();
  service.ensureInitialized(&window);
  CountingListener l;
  service.addListener(&l);
  service.addListener(&l);  // once only
  window.resize(700, 400);
  window.resize(710, 410);
  window.resize(720, 420);
  EXPECT_EQ(l.resize, 3);
  EXPECT_EQ(l.resized, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.resized == 1; }, 2000));
  // Waits out another full quiet period, in which a second end would show up.
  QTest::qWait(WindowService::kQuietMs + 50);
  EXPECT_EQ(l.resized, 1);  // one end for the whole drag
  window.close();
  EXPECT_EQ(l.close, 1);
  service.removeListener(&l);
  window.resize(300, 300);
  EXPECT_EQ(l.resize, 3);
  // The service is shared and outlives this test's window, so it must not keep hold of it.
  service.ensureInitialized(nullptr);
}

}  // namespace
