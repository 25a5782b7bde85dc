/*
 * Checks the page background that shows a picture from a path: how it is fitted, how loading
 * succeeds, fails or is cancelled, and how a snapshot differs from a screen draw. Loading finishes
 * later on the event loop, so tests call reload and then wait for the image or a log line. Drawing
 * uses the loaded image, while a snapshot reads the file again from its path. Results are judged
 * on a 1600 by 900 canvas.
 */
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "message/trn_drawer_message_type.h"
#include "tests/log_capture.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kMagenta = 0xFFFF00FF;

class BitmapBackgroundTest : public WbTest {
 protected:
  // A one-colour picture written as PNG; its path.
  QString writePng(int w, int h, QRgb colour = kBlue, const QString& name = "pic.png") {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }

  static QImage render(FPageBgDrawable& bg, bool snapshot = false) {
    QImage out(1600, 900, QImage::Format_ARGB32_Premultiplied);
    // Magenta marks the pixels that the background left untouched.
    out.fill(kMagenta);
    QPainter p(&out);
    if (snapshot) {
      bg.snapShot(p, QSizeF(1600, 900));
    } else {
      bg.draw(p, QSizeF(1600, 900));
    }
    // Painting has to end before the image is handed back.
    p.end();
    return out;
  }

  // The bounding box of the picture's blue pixels.
  static QRect blueBox(const QImage& img) {
    QRect box;
    // Only pixels of exactly this blue count, so a blended edge would make the box smaller. With
    // no blue pixel the box stays null.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == kBlue) box |= QRect(x, y, 1, 1);
    return box;
  }

  std::shared_ptr<FPagePathBitmapDrawable> loaded(const QString& path) {
    auto bg = std::make_shared<FPagePathBitmapDrawable>();
    // The painter goes in before the load, because a finished load posts bg_changed to it.
    bg->setWhiteboardDrawable(painter);
    bg->localPath = path;
    bg->reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bg->hasImage(); }, 5000));
    return bg;
  }

  QTemporaryDir dir;
  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
};

TEST_F(BitmapBackgroundTest, FitsAndCentresThePicture) {
  struct Case {
    int iw, ih;
    QRect expected;
    QPoint bar;  // beside the picture
  };
  // The picture is scaled by the smaller of the two side ratios and centred. For 1000 by 500 that
  // is min(1.6, 1.8) = 1.6, giving 1600 by 800 with bars of 50 above and below. For 400 by 400 it
  // is min(4, 2.25) = 2.25, giving 900 by 900 with bars of 350 left and right.
  const Case cases[] = {{1000, 500, QRect(0, 50, 1600, 800), QPoint(800, 20)},
                        {400, 400, QRect(350, 0, 900, 900), QPoint(100, 450)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih);
    auto bg = loaded(writePng(c.iw, c.ih));
    bg->setBgColor(QColor::fromRgba(0));
    const QImage img = render(*bg);
    EXPECT_EQ(blueBox(img), c.expected);
    EXPECT_EQ(img.pixel(c.bar), kMagenta) << "a transparent colour draws only the picture";
    bg->setBgColor(QColor(0, 255, 0));
    EXPECT_EQ(render(*bg).pixel(c.bar), 0xFF00FF00u) << "an opaque colour fills the bars";
  }
}

TEST_F(BitmapBackgroundTest, LoadPostsBgChangedToThePainter) {
  auto bg = loaded(writePng(10, 10));
  EXPECT_EQ(bg->getType(), 99);
  EXPECT_EQ(painter->types(), std::vector<int>{TRNDrawerMessageType::bg_changed});
}

TEST_F(BitmapBackgroundTest, UnloadDuringALoadDiscardsTheImage) {
  auto bg = std::make_shared<FPagePathBitmapDrawable>();
  bg->setWhiteboardDrawable(painter);
  bg->localPath = writePng(10, 10);
  bg->reload();
  // The event loop does not run between the two calls. The wait that follows gives a late result
  // time to arrive, and it must neither be kept nor announced.
  bg->unload();
  QTest::qWait(50);
  EXPECT_FALSE(bg->hasImage());
  EXPECT_TRUE(painter->messages.empty());
  EXPECT_EQ(render(*bg).pixel(5, 5), kMagenta);
}

TEST_F(BitmapBackgroundTest, LoadWithoutPainterKeepsImageAndPostsNothing) {
  auto bg = std::make_shared<FPagePathBitmapDrawable>();
  bg->localPath = writePng(10, 10);
  LogCapture log;
  bg->reload();
  // The image is kept although there is nobody to tell; the missing painter is only logged.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bg->hasImage(); }, 5000));
  EXPECT_TRUE(log.contains("[FPagePathBitmapDrawable] drawer 为null"));
}

TEST_F(BitmapBackgroundTest, FailedLoadsLogAndLeaveNoImage) {
  const QString garbage = dir.filePath("garbage.png");
  {
    // The inner block closes the file, so its content is written out before anything loads it.
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
  }
  const QString missing = dir.filePath("missing.png");
  // A file that does not exist, one that exists but cannot be decoded, and an asset that does not
  // exist. The "assets/" prefix decides which of the two failure messages is logged.
  for (const QString& path : {missing, garbage, QStringLiteral("assets/images/none.png")}) {
    SCOPED_TRACE(path.toStdString());
    auto bg = std::make_shared<FPagePathBitmapDrawable>();
    LogCapture log;
    bg->reload();  // no path: nothing
    QTest::qWait(10);
    EXPECT_FALSE(log.contains("加载"));
    bg->localPath = path;
    bg->reload();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.contains("bitmap 为空，加载失败: " + path); }, 5000));
    EXPECT_TRUE(
        log.contains(path.startsWith("assets/") ? "] 加载 asset 失败: " : "] 加载 file 失败: "));
    EXPECT_FALSE(bg->hasImage());
  }
}

TEST_F(BitmapBackgroundTest, AssetPathsReadTheApplicationAssets) {
  auto bg = loaded(QStringLiteral("assets/images/ico_mouse_pen.png"));
  EXPECT_TRUE(bg->hasImage());
}

TEST_F(BitmapBackgroundTest, SnapshotDecodesTheFileAfreshEvenWhenUnloaded) {
  auto bg = loaded(writePng(1000, 500));
  bg->setBgColor(QColor::fromRgba(0));
  // Drops the image used for the screen but keeps localPath, which is all that a snapshot needs.
  bg->unload();
  EXPECT_EQ(blueBox(render(*bg, true)), QRect(0, 50, 1600, 800));
  EXPECT_EQ(render(*bg).pixel(800, 450), kMagenta) << "the screen image is gone";

  LogCapture log;
  // The earlier snapshot succeeded, so an untouched canvas now shows that its picture was not kept
  // for reuse.
  bg->localPath = dir.filePath("gone.png");
  EXPECT_EQ(render(*bg, true).pixel(800, 450), kMagenta);
  EXPECT_TRUE(log.contains("FPagePathBitmapDrawable snapShot: 文件不存在"));
  // An empty path is reported with a message of its own, apart from the one for a missing file.
  bg->localPath.clear();
  render(*bg, true);
  EXPECT_TRUE(log.contains("FPagePathBitmapDrawable snapShot: 要加载的背景图本地路径为空"));
}

}  // namespace
