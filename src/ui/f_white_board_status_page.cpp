#include "ui/f_white_board_status_page.h"

#include <QByteArray>
#include <QDebug>
#include <QSaveFile>

std::optional<QImage> FWhiteBoardStatusPage::decodeBackgroundImage(const std::string& base64) {
  const auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                     QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
    qDebug().noquote() << "SnapShot: bgImg is not Base64";
    return std::nullopt;
  }
  QImage image = QImage::fromData(decoded.decoded);
  if (image.isNull()) {
    qDebug().noquote() << "SnapShot: bgImg is not an image";
    return std::nullopt;
  }
  return image;
}

bool FWhiteBoardStatusPage::_saveImageAsPNG(const QImage& image, const QString& path, QString* error) {
  QSaveFile file(path);
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    file.cancelWriting();
    return false;
  };
  if (image.isNull()) return fail(QStringLiteral("no image"));
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  if (!image.save(&file, "PNG")) return fail(QStringLiteral("PNG encoding failed"));
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
