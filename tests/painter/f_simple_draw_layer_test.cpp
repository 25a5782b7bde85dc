/*
 * Records drawing into a layer and reads back pixels of the resulting picture. Drawing goes
 * through the painter that beginRecord hands out, and the picture is read after endRecord; a layer
 * has none before its first recording. The tests cover continuing or dropping the old picture,
 * nested begins, resizing, pixel ratios, unusable sizes and taking over another layer's memory.
 */
#include "painter/f_simple_draw_layer.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/test_support.h"

namespace {

class SimpleDrawLayerTest : public WbTest {
 protected:
  static void fill(FSimpleDrawLayer& layer, const QRectF& r, QColor c, bool mergeOld = true) {
    QPainter* canvas = layer.beginRecord(mergeOld);
    canvas->fillRect(r, c);
    layer.endRecord();
  }
  // Colour of the picture at a logical point.
  static QColor at(const FSimpleDrawLayer& layer, double x, double y) {
    // Needs a finished recording, since the picture is dereferenced unchecked. pixelColor counts
    // device pixels, so at ratio 2 the logical point (15, 5) reads pixel (30, 10).
    const QImage& img = *layer.picture();
    const double r = img.devicePixelRatio();
    return img.pixelColor(int(x * r), int(y * r));
  }
};

TEST_F(SimpleDrawLayerTest, MergeOnTopKeepsTheOldPicture) {
  FSimpleDrawLayer layer(100, 50);
  fill(layer, QRectF(0, 0, 20, 20), Qt::red);
  fill(layer, QRectF(50, 0, 20, 20), Qt::blue);
  EXPECT_EQ(at(layer, 10, 10), QColor(Qt::red));
  EXPECT_EQ(at(layer, 60, 10), QColor(Qt::blue));
  EXPECT_EQ(at(layer, 90, 40).alpha(), 0);
}

TEST_F(SimpleDrawLayerTest, MergeOffStartsFromTransparent) {
  FSimpleDrawLayer layer(100, 50);
  fill(layer, QRectF(0, 0, 20, 20), Qt::red);
  fill(layer, QRectF(50, 0, 20, 20), Qt::blue, false);
  EXPECT_EQ(at(layer, 10, 10).alpha(), 0);
  EXPECT_EQ(at(layer, 60, 10), QColor(Qt::blue));
}

TEST_F(SimpleDrawLayerTest, FirstMergedRecordingIsTransparent) {
  FSimpleDrawLayer layer(40, 30);
  EXPECT_FALSE(layer.picture());
  // Merging is on by default, but there is no old picture to continue, so the result must be fully
  // transparent.
  layer.beginRecord();
  layer.endRecord();
  ASSERT_TRUE(layer.picture());
  EXPECT_EQ(at(layer, 5, 5).alpha(), 0);
  EXPECT_EQ(at(layer, 39, 29).alpha(), 0);
}

TEST_F(SimpleDrawLayerTest, NestedBeginSharesOneRecording) {
  FSimpleDrawLayer layer(100, 50);
  // Half-transparent so that a second replay of the old picture would show as a darker pixel.
  fill(layer, QRectF(0, 0, 20, 20), QColor(255, 0, 0, 128));
  const QColor once = at(layer, 10, 10);
  QPainter* first = layer.beginRecord();
  QPainter* second = layer.beginRecord();
  EXPECT_EQ(first, second);
  second->fillRect(QRectF(50, 0, 10, 10), Qt::green);
  // A single end closes the recording although begin was called twice: begins are not counted.
  layer.endRecord();
  EXPECT_FALSE(layer.isRecording());
  // Drawing alpha 128 over itself would give about 192, so an equal colour proves the old picture
  // was replayed just once.
  EXPECT_EQ(at(layer, 10, 10), once);
  EXPECT_EQ(at(layer, 55, 5), QColor(Qt::green));
}

TEST_F(SimpleDrawLayerTest, EndWithoutBeginKeepsPicture) {
  FSimpleDrawLayer layer(20, 20);
  fill(layer, QRectF(0, 0, 20, 20), Qt::red);
  layer.endRecord();
  ASSERT_TRUE(layer.picture());
  EXPECT_EQ(at(layer, 5, 5), QColor(Qt::red));
}

TEST_F(SimpleDrawLayerTest, ResizeDropsPictureOnlyWhenSizeChanges) {
  FSimpleDrawLayer layer(20, 20);
  fill(layer, QRectF(0, 0, 20, 20), Qt::red);
  layer.resizeLayer(20, 20);
  ASSERT_TRUE(layer.picture());
  layer.resizeLayer(40, 20);
  EXPECT_FALSE(layer.picture());
  fill(layer, QRectF(30, 0, 10, 10), Qt::blue);
  EXPECT_EQ(layer.picture()->width(), 40);
  EXPECT_EQ(at(layer, 35, 5), QColor(Qt::blue));
}

TEST_F(SimpleDrawLayerTest, ResizeDuringRecordingKeepsTheRecording) {
  FSimpleDrawLayer layer(20, 20);
  QPainter* canvas = layer.beginRecord();
  // The painter obtained before the resize is still used on the next line, so resizing must not
  // end it or replace what it draws into.
  layer.resizeLayer(40, 40);
  canvas->fillRect(QRectF(0, 0, 20, 20), Qt::red);
  layer.endRecord();
  ASSERT_TRUE(layer.picture());
  EXPECT_EQ(at(layer, 5, 5), QColor(Qt::red));
  // The next merged recording is of the new size and continues the smaller picture.
  fill(layer, QRectF(30, 30, 10, 10), Qt::blue);
  EXPECT_EQ(layer.picture()->width(), 40);
  EXPECT_EQ(at(layer, 5, 5), QColor(Qt::red));
  EXPECT_EQ(at(layer, 35, 35), QColor(Qt::blue));
}

TEST_F(SimpleDrawLayerTest, PictureHasTheDevicePixelRatio) {
  FSimpleDrawLayer layer(30, 20, 2.0);
  fill(layer, QRectF(10, 0, 10, 10), Qt::red);
  EXPECT_EQ(layer.picture()->size(), QSize(60, 40));
  EXPECT_EQ(at(layer, 15, 5), QColor(Qt::red));
  EXPECT_EQ(at(layer, 5, 5).alpha(), 0);
  // Replayed at logical size onto a canvas of the same ratio.
  QImage target(60, 40, QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(2.0);
  target.fill(Qt::white);
  QPainter p(&target);
  layer.drawPicture(p);
  p.end();
  // Pixel (30, 10) is logical (15, 5), inside the red square; pixel (10, 10) is logical (5, 5),
  // where the layer is transparent and the white stays.
  EXPECT_EQ(target.pixelColor(30, 10), QColor(Qt::red));
  EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(SimpleDrawLayerTest, DegenerateSizesRecordNothing) {
  struct Case {
    double w, h;
  };
  // NaN makes every ordering comparison false, so a test such as w <= 0 does not catch it, and
  // infinity has no integer pixel count. The caller must still get a painter it can draw with.
  const Case cases[] = {{0, 0}, {-5, 10}, {std::nan(""), 10}, {INFINITY, INFINITY}};
  for (const auto& c : cases) {
    FSimpleDrawLayer layer(c.w, c.h);
    QPainter* canvas = layer.beginRecord();
    ASSERT_NE(canvas, nullptr);
    canvas->fillRect(QRectF(0, 0, 5, 5), Qt::red);
    layer.endRecord();
    ASSERT_TRUE(layer.picture());
    EXPECT_EQ(layer.picture()->pixelColor(0, 0).alpha(), 0) << c.w << "x" << c.h;
  }
}

// A layer recorded into the memory of one that goes gives the pixels of a fresh recording, and
// paints over nothing anyone else still holds.
TEST_F(SimpleDrawLayerTest, ARecordingInTheMemoryOfAnOldLayerEqualsAFreshOne) {
  struct Case {
    const char* name;
    QSizeF oldSize;
    double oldRatio;
    bool held;  // a copy of the old picture is kept elsewhere
    bool memoryReused;
  };
  const Case cases[] = {
      {"same size", {100, 50}, 2.0, false, true},
      {"old picture still held", {100, 50}, 2.0, true, false},
      {"another size", {120, 50}, 2.0, false, false},
      {"another pixel ratio", {100, 50}, 1.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FSimpleDrawLayer old(c.oldSize.width(), c.oldSize.height(), c.oldRatio);
    fill(old, QRectF(0, 0, 100, 50), QColor(200, 30, 30, 180));
    // copy() duplicates the pixels, so this reference stays as it is even if the old memory is
    // painted over.
    const QImage before = old.picture()->copy();
    std::optional<QImage> held;
    // Copying a QImage shares its pixel memory. That second holder is what must keep the layer
    // from recording into it.
    if (c.held) held = *old.picture();
    // constBits does not detach a shared image as bits() would, so the address really is that of
    // the old memory.
    const uchar* oldBits = old.picture()->constBits();

    const auto record = [](FSimpleDrawLayer& layer) {
      // With merging off, the translucent shapes would let leftover red from the old layer show
      // through if reused memory were not cleared first.
      QPainter* canvas = layer.beginRecord(false);
      canvas->fillRect(QRectF(10, 5, 30, 20), QColor(20, 90, 220, 150));
      canvas->drawEllipse(QRectF(50, 10, 30, 30));
      layer.endRecord();
    };
    FSimpleDrawLayer reused(100, 50, 2.0);
    // Called before the first recording, so that the recording can go straight into the old
    // memory.
    reused.reuseMemoryOf(old);
    record(reused);
    FSimpleDrawLayer fresh(100, 50, 2.0);
    record(fresh);

    ASSERT_TRUE(reused.picture());
    EXPECT_EQ(*reused.picture(), *fresh.picture());
    EXPECT_EQ(reused.picture()->devicePixelRatio(), 2.0);
    // Equal addresses mean the memory was taken over. That needs the same pixel size as well as no
    // other holder: 100 by 50 at ratio 2 is 200 by 100 pixels, while at ratio 1 it is only 100 by
    // 50.
    EXPECT_EQ(reused.picture()->constBits() == oldBits, c.memoryReused);
    if (held) {
      EXPECT_EQ(*held, before);
    }
  }
}

}  // namespace
