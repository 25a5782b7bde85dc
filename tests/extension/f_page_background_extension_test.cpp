/*
 * Serves a small PNG from a loopback HTTP server, asks for it as a page's background, and follows
 * the result through the callback, the cache path, the loaded image and the message recorded by
 * the painter. The fixture fills the PNG bytes and the route before a test asks for a URL. A
 * second test checks that requests which bring no picture leave the page as it was.
 */
#include "extension/f_page_background_extension.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "message/trn_drawer_message_type.h"
#include "page/f_page.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"
#include "tests/api/loopback_http_server.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

class PageBackgroundExtensionTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    server.routes["/bg.png"] = {200, png};
    page->setPainter(painter);
  }

  void set(const QString& url, bool* called) {
    FPageBackgroundExtension::setUrlBackground(
        page, QColor(1, 2, 3), [called] { *called = true; }, repo, url, dir.filePath("cache"));
  }

  QByteArray png;
  QTemporaryDir dir;
  LoopbackHttpServer server;
  WhiteboardRepository repo;
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FPagePtr page = std::make_shared<FPage>();
};

TEST_F(PageBackgroundExtensionTest, ThePictureBecomesThePageBackground) {
  bool called = false;
  set(server.url("/bg.png"), &called);
  // The fetch completes through the event loop, which qWaitFor keeps running, so the background is
  // read only after the callback.
  ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000));
  auto bitmap = std::dynamic_pointer_cast<FPagePathBitmapDrawable>(page->background);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->url, server.url("/bg.png"));
  EXPECT_EQ(bitmap->localPath,
            dir.filePath("cache/" + WhiteboardRepository::cacheFileName(server.url("/bg.png"))));
  EXPECT_EQ(bitmap->getBgColor(), QColor(1, 2, 3));
  // The callback does not promise a loaded image, so that gets its own wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bitmap->hasImage(); }, 5000));
  EXPECT_EQ(painter->types(), std::vector<int>{TRNDrawerMessageType::bg_changed});

  // A second picture reuses the bitmap background.
  server.routes["/other.jpg"] = {200, png};
  called = false;
  set(server.url("/other.jpg"), &called);
  ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000));
  EXPECT_EQ(page->background, bitmap);
  EXPECT_EQ(bitmap->url, server.url("/other.jpg"));
  // The served bytes are still PNG; the cached name takes its extension from the URL.
  EXPECT_TRUE(bitmap->localPath.endsWith(".jpg"));
}

TEST_F(PageBackgroundExtensionTest, AFailedFetchKeepsTheOldBackground) {
  const auto before = page->background;
  bool called = false;
  set(server.url("/nothing.png"), &called);
  // Nothing reports a failure here, so the test gives an unwanted callback time to arrive.
  QTest::qWait(300);
  set("file:///etc/hostname", &called);
  QTest::qWait(50);
  EXPECT_FALSE(called);
  EXPECT_EQ(page->background, before);
}

}  // namespace
