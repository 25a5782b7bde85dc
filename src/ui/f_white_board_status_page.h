#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

// The board's pages: page hooks, the page manager's set-up and replacement, and PNG export.
class FWhiteBoardStatusPage {
 public:
  // The host's background image: strict Base64, then any image format Qt reads; none (logged)
  // when either step fails.
  static std::optional<QImage> decodeBackgroundImage(const std::string& base64);

  // Encodes the image as PNG and replaces the file at path in one step: a failed write leaves the
  // old file (or none) in place, never a truncated one. False with the reason on failure.
  static bool _saveImageAsPNG(const QImage& image, const QString& path, QString* error = nullptr);
};
