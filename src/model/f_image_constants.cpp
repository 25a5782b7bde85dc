/*
 * Loads the rotate handle image and keeps it, with its size, in static state until reset().
 */
#include "model/f_image_constants.h"

#include <QDebug>

std::optional<std::array<std::optional<QImage>, FImageConstants::kSlots>> FImageConstants::images;
double FImageConstants::rotateIconSize = 0;

QString FImageConstants::assetPath(const QString& relative) {
  return QStringLiteral(WB_ASSETS_DIR) + QLatin1Char('/') + relative;
}

void FImageConstants::setRotateBitmap() {
  // The slots are made once, so when a repeated load fails, the image loaded earlier stays in slot
  // 1.
  if (!images) images.emplace();
  rotateIconSize = 24.0;
  if (auto img = _readBitmapFromResource()) (*images)[1] = *img;
}

std::optional<QImage> FImageConstants::_readBitmapFromResource() {
  QImage img(assetPath(QStringLiteral("images/selected_rotate.png")));
  if (img.isNull()) {
    qDebug().noquote() << "rotate image not loaded";
    return std::nullopt;
  }
  // The aspect ratio is ignored so that the result is exactly 24 by 24, the value set in
  // rotateIconSize.
  return img.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void FImageConstants::reset() {
  images.reset();
  rotateIconSize = 0;
}
