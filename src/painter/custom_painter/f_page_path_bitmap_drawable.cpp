/*
 * Decodes a background picture from a file, once for the screen and afresh for each export.
 * loadBitmap records the path and posts finishLoad to the event loop, which decodes the file,
 * stores the image and asks the painter for a redraw; snapShot decodes for itself and leaves the
 * held image alone. unload sets the unloaded flag, reload clears it, and finishLoad tests it
 * before keeping anything. unload also drops the painter, so setWhiteboardDrawable must be called
 * again before a later load can ask for a redraw.
 */
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QTimer>

#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/f_image_constants.h"

namespace {
const QString kDrawableTag = QStringLiteral("FPagePathBitmapDrawable");
const QString kAssetPrefix = QStringLiteral("assets/");

// One read() gives the first frame of an animated file; error is written only on failure.
QImage decodeFirstFrame(QIODevice* device, QString* error) {
  QImageReader reader(device);
  QImage img = reader.read();
  if (img.isNull()) *error = reader.errorString();
  return img;
}
}  // namespace

QImage FPagePathBitmapDrawable::readImage(const QString& path) {
  const bool isAsset = path.startsWith(kAssetPrefix);
  // The prefix is cut off before the lookup: "assets/bg/a.png" reaches assetPath as "bg/a.png".
  QFile file(isAsset ? FImageConstants::assetPath(path.mid(kAssetPrefix.size())) : path);
  QString error;
  QImage img;
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
  } else {
    img = decodeFirstFrame(&file, &error);
  }
  if (img.isNull()) {
    qDebug().noquote() << QStringLiteral("[%1] 加载 %2 失败: %3")
                              .arg(kDrawableTag,
                                   isAsset ? QStringLiteral("asset") : QStringLiteral("file"),
                                   error);
  }
  return img;
}

// localPath survives, so reload can find the file again and snapShot still works on an unloaded
// page.
void FPagePathBitmapDrawable::unload() {
  unloaded = true;
  qDebug().noquote() << "unload 开始";
  if (image) {
    qDebug().noquote() << "unload 开始 bitmap 不为空尝试释放";
    image.reset();
  }
  painter.reset();
  qDebug().noquote() << "unload 结束";
}

void FPagePathBitmapDrawable::reload() {
  // Cleared before the load is posted, or finishLoad would discard the image.
  unloaded = false;
  if (!localPath.isEmpty()) loadBitmap(localPath);
}

void FPagePathBitmapDrawable::loadBitmap(QString path) {
  localPath = path;
  // The page goes on with its reload; it may be left again before the image is read. A posted
  // call rather than a suspended coroutine: one still pending when the application ends is
  // dropped with it instead of staying allocated.
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [weak = weak_from_this(), path = std::move(path)] {
                       // If the drawable is destroyed before the timer fires, the lock fails and
                       // the load ends here.
                       if (const auto self = weak.lock()) self->finishLoad(path);
                     });
}

void FPagePathBitmapDrawable::finishLoad(const QString& path) {
  QImage img = readImage(path);
  // A failed decode leaves the image held so far in place.
  if (img.isNull()) {
    qDebug().noquote() << QStringLiteral("[%1] bitmap 为空，加载失败: %2").arg(kDrawableTag, path);
    return;
  }
  if (unloaded) return;  // left while loading: keep nothing, tell nobody
  image = std::move(img);
  // Without a painter the image is still kept, and the next draw shows it.
  const auto p = painter.lock();
  if (!p) {
    qDebug().noquote() << "[FPagePathBitmapDrawable] drawer 为null";
    return;
  }
  qDebug().noquote() << "[FPagePathBitmapDrawable] 发起BG_CHANGED 3";
  p->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::bg_changed));
}

void FPagePathBitmapDrawable::snapShot(QPainter& canvas, QSizeF size) {
  if (localPath.isEmpty()) {
    qDebug().noquote() << "FPagePathBitmapDrawable snapShot: 要加载的背景图本地路径为空";
    return;
  }
  // Resolved here just for the existence test; readImage gets localPath and resolves the prefix
  // itself.
  const QString file = localPath.startsWith(kAssetPrefix)
                           ? FImageConstants::assetPath(localPath.mid(kAssetPrefix.size()))
                           : localPath;
  if (!QFile::exists(file)) {
    qDebug().noquote() << "FPagePathBitmapDrawable snapShot: 文件不存在";
    return;
  }
  const QImage img = readImage(localPath);
  if (img.isNull()) {
    qDebug().noquote() << kDrawableTag + QStringLiteral(" snapShot 出错: ") +
                              QStringLiteral("the image could not be decoded");
    return;
  }
  drawFitted(canvas, size, img, bgColor);
}
