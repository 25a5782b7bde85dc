#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <optional>

// Images shared by the selection frame: only slot 1 (the rotate handle) is used.
class FImageConstants {
 public:
  static constexpr int kSlots = 11;
  static std::optional<std::array<std::optional<QImage>, kSlots>> images;
  static double rotateIconSize;

  // Loads the rotate handle image into slot 1 (left empty when it cannot be read).
  static void setRotateBitmap();
  static std::optional<QImage> _readBitmapFromResource();
  static QString assetPath(const QString& relative);
  static void reset();
};
