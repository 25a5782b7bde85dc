/*
 * Follows a mouse cursor from image file to registered cursor: the display decides which asset is
 * taken, the PNG is decoded and reordered into raw pixels, a hot spot is worked out, and
 * CursorService keeps the result under a key. Failures are covered at each stage, from a display
 * query that throws to an image that cannot be read. The display provider and the registered
 * cursors are static state that outlives a test, so the fixture clears the cursors before and
 * after each test and removes the provider at the end.
 */
#include "ui/cursor_indicator/custom_cursor_manager.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <stdexcept>

#include "model/f_image_constants.h"
#include "model/final_resolution_helper.h"
#include "tests/test_support.h"
#include "ui/cursor_indicator/cursor_service.h"

namespace {

class CustomCursorTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    CursorService::resetForTests();
  }
  void TearDown() override {
    FinalResolutionHelper::setDisplayProvider(nullptr);
    CursorService::resetForTests();
  }
};

struct DisplayCase {
  double width;
  std::optional<double> scale;
  bool twoX;
};

TEST_F(CustomCursorTest, AssetChoiceByPhysicalWidth) {
  // Width times scale decides, and 2560 is the first value that takes the large images: 1920 x 1.5
  // = 2880 and 1280 x 2 = 2560 do, 2559 and 1920 do not. A display without a scale still qualifies
  // at 2560.
  const std::vector<DisplayCase> cases = {
      {1920, 1.5, true},          {2560, 1.0, true}, {2559, 1.0, false},
      {2560, std::nullopt, true}, {1280, 2.0, true}, {1920, 1.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // The case is captured by value because the provider stays installed after this iteration, and
    // the last one even after `cases` is gone.
    FinalResolutionHelper::setDisplayProvider([c] {
      return FinalResolutionHelper::DisplayInfo{c.width, c.scale};
    });
    const QString prefix = c.twoX ? "assets/images/2.0x/" : "assets/images/";
    EXPECT_EQ(FinalResolutionHelper::getCursorImagePath(), prefix + "ico_mouse_select.png");
    EXPECT_EQ(FinalResolutionHelper::getTextCursorImagePath(), prefix + "ico_mouse_text.png");
    EXPECT_EQ(FinalResolutionHelper::getEraserCursorImagePath(), prefix + "ico_mouse_eraser.png");
    EXPECT_EQ(FinalResolutionHelper::getPenCursorImagePath(), prefix + "ico_mouse_pen.png");
    EXPECT_EQ(FinalResolutionHelper::getShapeCursorImagePath(), prefix + "ico_mouse_shape.png");
    // One size whatever the display.
    EXPECT_EQ(FinalResolutionHelper::getEraserDownCursorImagePath(),
              "assets/images/eraser_icon_wb.png");
  }
}

TEST_F(CustomCursorTest, FailingDisplayServiceGivesThePlainImage) {
  // The return type is spelled out since the body only throws; it would otherwise be deduced as
  // void and not fit the provider.
  FinalResolutionHelper::setDisplayProvider(
      []() -> FinalResolutionHelper::DisplayInfo { throw std::runtime_error("gone"); });
  EXPECT_EQ(FinalResolutionHelper::getPenCursorImagePath(), "assets/images/ico_mouse_pen.png");
}

TEST_F(CustomCursorTest, EraserDownSetsTheEraserSize) {
  // Values other than the expected ones, so that the check below proves the call wrote them.
  FinalResolutionHelper::eraserWidth = 1;
  FinalResolutionHelper::eraserHeight = 1;
  // Called for its side effect on the two static sizes; the returned path is not needed.
  FinalResolutionHelper::getEraserDownCursorImagePath();
  EXPECT_EQ(FinalResolutionHelper::eraserWidth, 26.0);
  EXPECT_EQ(FinalResolutionHelper::eraserHeight, 34.0);
}

TEST_F(CustomCursorTest, HotSpots) {
  EXPECT_EQ(hotSpotFor(HotSpotPosition::topLeft, 32, 30), QPointF(0, 0));
  EXPECT_EQ(hotSpotFor(HotSpotPosition::topRight, 32, 30), QPointF(32, 0));
  EXPECT_EQ(hotSpotFor(HotSpotPosition::bottomLeft, 32, 30), QPointF(0, 30));
  // Corners use the full width and height, one past the last pixel, not the last index.
  EXPECT_EQ(hotSpotFor(HotSpotPosition::bottomRight, 32, 30), QPointF(32, 30));
  EXPECT_EQ(hotSpotFor(HotSpotPosition::center, 32, 32), QPointF(16, 16));
  // An odd size rounds down: 33 / 2 = 16.5 becomes 16.
  EXPECT_EQ(hotSpotFor(HotSpotPosition::center, 33, 33), QPointF(16, 16));
}

// Encodes in memory. PNG is lossless, so the decoder gets back exactly the bytes a test has set.
QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(CustomCursorTest, ConversionSwapsRedAndBlue) {
  // This format stores red, green, blue, alpha in that byte order on every platform. Four
  // different values expose any wrong swap, and the low alpha of 40 exposes premultiplying, which
  // would turn the red of 10 into about 2.
  QImage one(1, 1, QImage::Format_RGBA8888);
  uchar* px = one.scanLine(0);
  px[0] = 10;
  px[1] = 20;
  px[2] = 30;
  px[3] = 40;
  const QByteArray out = CustomCursorManager::_convertPngToBgraManual(pngOf(one));
  // One pixel gives four bytes: bare pixel data with no header.
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(static_cast<uchar>(out[0]), 30);
  EXPECT_EQ(static_cast<uchar>(out[1]), 20);
  EXPECT_EQ(static_cast<uchar>(out[2]), 10);
  EXPECT_EQ(static_cast<uchar>(out[3]), 40);
  EXPECT_THROW(CustomCursorManager::_convertPngToBgraManual("not a png"), std::runtime_error);
}

TEST_F(CustomCursorTest, RegistersFromTheAssetWithItsHotSpot) {
  EXPECT_EQ(CustomCursorManager::registerCursorFromPng("pen", "assets/images/ico_mouse_pen.png",
                                                       HotSpotPosition::bottomLeft),
            "pen");
  const QCursor pen = CursorService::cursorFor("pen");
  EXPECT_EQ(pen.shape(), Qt::BitmapCursor);
  EXPECT_EQ(pen.hotSpot(), QPoint(0, 31));  // (0, h) lands on the last row
  CustomCursorManager::registerCursorFromPng("eraser", "assets/images/ico_mouse_eraser.png",
                                             HotSpotPosition::center);
  EXPECT_EQ(CursorService::cursorFor("eraser").hotSpot(), QPoint(16, 16));
}

TEST_F(CustomCursorTest, UndecodableImageThrows) {
  // Written as try and catch rather than EXPECT_THROW because the message text is checked as well.
  try {
    CustomCursorManager::registerCursorFromPng("x", "assets/images/missing.png");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "图像解码失败");
  }
  EXPECT_FALSE(CursorService::isRegistered("x"));
}

TEST_F(CustomCursorTest, StartupRegistersAllSixFromTheAssets) {
  // 1920 x 1 picks the plain images and 1920 x 2 = 3840 the large ones, so both sets of files get
  // loaded. The reset keeps cursors of the first round from passing for those of the second.
  for (const double scale : {1.0, 2.0}) {
    CursorService::resetForTests();
    FinalResolutionHelper::setDisplayProvider([scale] {
      return FinalResolutionHelper::DisplayInfo{1920, scale};
    });
    const auto entries = CustomCursorManager::startupCursors();
    std::vector<QString> keys;
    for (const auto& s : entries) keys.push_back(s.key);
    EXPECT_EQ(keys, (std::vector<QString>{"select", "text", "eraser", "pen", "shape", "eraserD"}));
    EXPECT_EQ(CustomCursorManager::registerCursors(entries), 6);
    for (const auto& k : keys) EXPECT_TRUE(CursorService::isRegistered(k)) << k.toStdString();
  }
}

TEST_F(CustomCursorTest, UnreadableCursorFallsBackToTheArrowAndStartupGoesOn) {
  // The unreadable entry comes first: "pen" can only be registered if the loop goes on after a
  // failure.
  std::vector<CustomCursorManager::CursorEntry> entries = {
      {"select", [] { return QString("assets/images/nothing_here.png"); },
       HotSpotPosition::topLeft},
      {"pen", [] { return QString("assets/images/ico_mouse_pen.png"); },
       HotSpotPosition::bottomLeft},
  };
  EXPECT_EQ(CustomCursorManager::registerCursors(entries), 1);
  EXPECT_FALSE(CursorService::isRegistered("select"));
  EXPECT_EQ(CursorService::cursorFor("select").shape(), Qt::ArrowCursor);
  EXPECT_EQ(CursorService::cursorFor("pen").shape(), Qt::BitmapCursor);
}

TEST_F(CustomCursorTest, CursorServiceRejectsShortBuffers) {
  // A 2 x 2 cursor needs 2 x 2 x 4 = 16 bytes, so 15 is one short. A width of zero is refused
  // although the buffer is long enough, and a refusal answers with an empty key.
  EXPECT_TRUE(CursorService::registerCursor("k", QByteArray(15, '\0'), 2, 2, 0, 0).isEmpty());
  EXPECT_TRUE(CursorService::registerCursor("k", QByteArray(16, '\0'), 0, 2, 0, 0).isEmpty());
  EXPECT_EQ(CursorService::registerCursor("k", QByteArray(16, '\0'), 2, 2, 0, 0), "k");
}

TEST_F(CustomCursorTest, RotateHandleAssetLoads) {
  FImageConstants::setRotateBitmap();
  // The outer optional has to be checked before it is dereferenced, and ASSERT ends the test if it
  // is empty.
  ASSERT_TRUE(FImageConstants::images.has_value());
  ASSERT_TRUE((*FImageConstants::images)[1].has_value());
  EXPECT_EQ((*FImageConstants::images)[1]->size(), QSize(24, 24));
}

}  // namespace
