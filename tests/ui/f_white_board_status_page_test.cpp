#include "ui/f_white_board_status_page.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "tests/test_support.h"

namespace {

class PageExportHelpersTest : public WbTest {
 protected:
  static std::string pngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
  }
};

TEST_F(PageExportHelpersTest, BackgroundImageDecodesStrictly) {
  QImage red(4, 3, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const std::string good = pngBase64(red);

  const auto image = FWhiteBoardStatusPage::decodeBackgroundImage(good);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(4, 3));
  EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::red));

  const std::vector<std::string> bad = {
      good.substr(0, 10) + "!" + good.substr(10),   // a character outside the alphabet
      good.substr(0, 10) + "\n" + good.substr(10),  // not even a line break
      "aGVsbG8gd29ybGQ=",                            // Base64, but of no image
      "",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(FWhiteBoardStatusPage::decodeBackgroundImage(text).has_value()) << text;
  }
}

TEST_F(PageExportHelpersTest, PngIsWrittenWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath("page.png");
  QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::blue);
  ASSERT_TRUE(FWhiteBoardStatusPage::_saveImageAsPNG(image, path));
  EXPECT_EQ(QImage(path).pixelColor(3, 3), QColor(Qt::blue));

  // Replacing works, and a failed write keeps the earlier file untouched.
  image.fill(Qt::green);
  ASSERT_TRUE(FWhiteBoardStatusPage::_saveImageAsPNG(image, path));
  EXPECT_EQ(QImage(path).pixelColor(3, 3), QColor(Qt::green));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  QString error;
  EXPECT_FALSE(FWhiteBoardStatusPage::_saveImageAsPNG(QImage(), path, &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  EXPECT_FALSE(FWhiteBoardStatusPage::_saveImageAsPNG(image, dir.filePath("missing/dir/page.png"), &error));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftovers
}

}  // namespace
