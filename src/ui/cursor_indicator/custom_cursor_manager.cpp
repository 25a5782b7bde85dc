/*
 * Loads image files and hands them to CursorService as blue-green-red-alpha pixels with a hot
 * spot. registerCursors walks a table such as the one from startupCursors; for each entry
 * registerCursorFromPng resolves the path, decodes the image, swaps its channels and registers the
 * result. Failures travel as exceptions up to registerCursors, which catches them per entry; a
 * direct caller of registerCursorFromPng must handle them itself.
 */
#include "ui/cursor_indicator/custom_cursor_manager.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <stdexcept>

#include "model/f_image_constants.h"
#include "model/final_resolution_helper.h"
#include "ui/cursor_indicator/cursor_service.h"

QPointF hotSpotFor(HotSpotPosition position, int w, int h) {
  switch (position) {
    case HotSpotPosition::topLeft:
      return {0, 0};
    case HotSpotPosition::topRight:
      // The far edges are one past the last pixel; registerCursor pulls them back, so a height of
      // 32 ends as row 31.
      return {static_cast<double>(w), 0};
    case HotSpotPosition::bottomLeft:
      return {0, static_cast<double>(h)};
    case HotSpotPosition::bottomRight:
      return {static_cast<double>(w), static_cast<double>(h)};
    case HotSpotPosition::center:
      // Divided as integers, so the centre stays on a whole pixel: a width of 33 gives 16.
      return {static_cast<double>(w / 2), static_cast<double>(h / 2)};
  }
  return {0, 0};
}

QString CustomCursorManager::resolveAssetPath(const QString& assetPath) {
  static const QString prefix = QStringLiteral("assets/");
  // Paths without the prefix are used as they are.
  if (assetPath.startsWith(prefix)) return FImageConstants::assetPath(assetPath.mid(prefix.size()));
  return assetPath;
}

namespace {
QImage decodeRgba(const QByteArray& bytes) {
  QImage image;
  // No format is given, so Qt detects it from the content.
  if (!image.loadFromData(bytes)) return {};
  return image.convertToFormat(QImage::Format_RGBA8888);
}
}  // namespace

QString CustomCursorManager::registerCursorFromPng(const QString& name, const QString& assetPath,
                                                   HotSpotPosition hotSpot) {
  QFile file(resolveAssetPath(assetPath));
  // A file that cannot be opened leaves the bytes empty, which then fail to decode and throw below
  // like a damaged image.
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  const QImage image = decodeRgba(bytes);
  if (image.isNull()) throw std::runtime_error("图像解码失败");
  const int w = image.width();
  const int h = image.height();
  // Decodes the same bytes again, so the buffer matches the w and h taken above.
  const QByteArray pixels = _convertPngToBgraManual(bytes);
  const QPointF hot = hotSpotFor(hotSpot, w, h);
  return CursorService::registerCursor(name, pixels, w, h, hot.x(), hot.y());
}

QByteArray CustomCursorManager::_convertPngToBgraManual(const QByteArray& bytes) {
  const QImage rgba = decodeRgba(bytes);
  if (rgba.isNull()) throw std::runtime_error("PNG图像解码失败");
  const int w = rgba.width();
  const int h = rgba.height();
  QByteArray out(static_cast<qsizetype>(w) * h * 4, '\0');
  auto* dst = reinterpret_cast<uchar*>(out.data());
  for (int y = 0; y < h; ++y) {
    const uchar* src = rgba.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      uchar* o = dst + (static_cast<qsizetype>(y) * w + x) * 4;
      const uchar* i = src + x * 4;
      // Red and blue trade places, green and alpha stay: 255, 128, 0, 200 becomes 0, 128, 255,
      // 200.
      o[0] = i[2];
      o[1] = i[1];
      o[2] = i[0];
      o[3] = i[3];
    }
  }
  return out;
}

std::vector<CustomCursorManager::CursorEntry> CustomCursorManager::startupCursors() {
  using F = FinalResolutionHelper;
  // Holds the path functions, not their results: each path is chosen when registerCursors calls
  // it.
  return {
      {QStringLiteral("select"), &F::getCursorImagePath, HotSpotPosition::topLeft},
      {QStringLiteral("text"), &F::getTextCursorImagePath, HotSpotPosition::topLeft},
      {QStringLiteral("eraser"), &F::getEraserCursorImagePath, HotSpotPosition::center},
      {QStringLiteral("pen"), &F::getPenCursorImagePath, HotSpotPosition::bottomLeft},
      {QStringLiteral("shape"), &F::getShapeCursorImagePath, HotSpotPosition::topLeft},
      {QStringLiteral("eraserD"), &F::getEraserDownCursorImagePath, HotSpotPosition::center},
  };
}

int CustomCursorManager::registerCursors(const std::vector<CursorEntry>& entries) {
  int registered = 0;
  for (const auto& entry : entries) {
    // An entry without a path function gets an empty path and fails like an unreadable file.
    const QString path = entry.path ? entry.path() : QString();
    try {
      // An empty key means CursorService registered nothing, so it is not counted.
      if (!registerCursorFromPng(entry.key, path, entry.hotSpot).isEmpty()) ++registered;
    } catch (const std::exception& e) {
      // One unreadable image must not keep the board from starting.
      qDebug().noquote() << "cursor" << entry.key
                         << "not registered (" + path + "):" << QString::fromUtf8(e.what())
                         << "- the arrow is used";
    }
  }
  return registered;
}
