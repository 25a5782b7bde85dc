#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

// The point of a cursor image that marks the pointer position.
enum class HotSpotPosition { topLeft, topRight, bottomLeft, bottomRight, center };

// Hot spot of an image w x h (w div 2, h div 2 for the centre).
QPointF hotSpotFor(HotSpotPosition position, int w, int h);

// Registers the tool cursors from the PNG assets.
class CustomCursorManager {
 public:
  // One cursor of the start-up table: key, path chooser, hot spot.
  struct CursorEntry {
    QString key;
    std::function<QString()> path;
    HotSpotPosition hotSpot;
  };

  // Throws std::runtime_error "图像解码失败" when the asset does not decode. Answers the key.
  static QString registerCursorFromPng(const QString& name, const QString& assetPath,
                                       HotSpotPosition hotSpot = HotSpotPosition::topLeft);
  // Red and blue swapped per pixel; throws std::runtime_error "PNG图像解码失败".
  static QByteArray _convertPngToBgraManual(const QByteArray& bytes);

  // select, text, eraser, pen, shape, eraserD, in this order.
  static std::vector<CursorEntry> startupCursors();
  // Registers each in order. A cursor whose image cannot be read is logged and left out, so
  // its key shows the arrow; the rest still register. Answers how many registered.
  static int registerCursors(const std::vector<CursorEntry>& entries);

  // "assets/images/x.png" -> the file in the application's assets folder.
  static QString resolveAssetPath(const QString& assetPath);
};
