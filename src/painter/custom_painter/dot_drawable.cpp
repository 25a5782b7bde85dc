#include "painter/custom_painter/dot_drawable.h"

#include <QDebug>
#include <QHash>
#include <QImage>
#include <QTransform>
#include <cmath>
#include <utility>
#include <vector>

#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"

namespace {

// Sub-pixel phases are told apart to 1/64 px, the rasteriser's own grid.
constexpr double kDotPhaseSteps = 64.0;

// One dot drawn on the background colour, in device pixels, for each sub-pixel phase met: the
// same dot at another whole-pixel place has the same pixels, so it is copied there rather than
// anti-aliased again.
class DotStampCache {
 public:
  DotStampCache(const QColor& background, const QColor& dot, QSizeF deviceRadius)
      : background_(background), dot_(dot), radius_(deviceRadius) {}

  // The pixels around a dot centred at `centre` (device pixels); `topLeft` gets where they go.
  const QImage& stamp(QPointF centre, QPoint& topLeft) {
    topLeft = QPoint(static_cast<int>(std::floor(centre.x() - radius_.width())) - 1,
                     static_cast<int>(std::floor(centre.y() - radius_.height())) - 1);
    const QPointF local = centre - QPointF(topLeft);
    const QPoint key(static_cast<int>(std::lround(local.x() * kDotPhaseSteps)),
                     static_cast<int>(std::lround(local.y() * kDotPhaseSteps)));
    auto found = stamps_.find(key);
    if (found == stamps_.end()) found = stamps_.insert(key, render(local));
    return *found;
  }

  QSize stampSize() const {
    return {static_cast<int>(std::ceil(2 * radius_.width())) + 3,
            static_cast<int>(std::ceil(2 * radius_.height())) + 3};
  }

 private:
  QImage render(QPointF centre) const {
    QImage image(stampSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background_);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(dot_);
    p.drawEllipse(centre, radius_.width(), radius_.height());
    return image;
  }

  QColor background_;
  QColor dot_;
  QSizeF radius_;
  QHash<QPoint, QImage> stamps_;
};

}  // namespace

DotDrawable::DotDrawable() : dotColor(DefaultBgColors::DotColor()) {
  bgColor = DefaultBgColors::DarkBgColor();
}

void DotDrawable::draw(QPainter& canvas, QSizeF size) {
  qDebug().noquote()
      << QStringLiteral("dotDrawable 绘制背景 size: %1 * %2").arg(size.width()).arg(size.height());
  clearingFill(canvas, size);
  if (GlobalDataManager::instance().isInfinity) return;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(dotColor);
  const QTransform toDevice = canvas.deviceTransform();
  const QSizeF deviceRadius(kRadius * std::abs(toDevice.m11()), kRadius * std::abs(toDevice.m22()));
  DotStampCache stamps(bgColor, dotColor, deviceRadius);
  // Copies serve only unclipped and unrotated, where neighbouring copies do not overlap, and
  // where the dot lies wholly on the plain fill.
  const QSize stampSize = stamps.stampSize();
  const bool copies = toDevice.type() <= QTransform::TxScale && !canvas.hasClipping() &&
                      kPitch * std::abs(toDevice.m11()) >= stampSize.width() + 1 &&
                      kPitch * std::abs(toDevice.m22()) >= stampSize.height() + 1;
  const QRectF fill = toDevice.mapRect(QRectF(QPointF(0, 0), size));
  const QRect plain(
      QPoint(static_cast<int>(std::ceil(fill.left())), static_cast<int>(std::ceil(fill.top()))),
      QPoint(static_cast<int>(std::floor(fill.right())) - 1,
             static_cast<int>(std::floor(fill.bottom())) - 1));
  std::vector<std::pair<QPoint, QImage>> copied;
  std::vector<QPointF> drawn;
  const double w = size.width();
  const double h = size.height();
  // Pitch and radius stay fixed whatever the board's scale.
  for (double x = kOffset; x < w; x += kPitch) {
    for (double y = kOffset; y < h; y += kPitch) {
      QPoint at;
      if (copies) {
        const QImage& stamp = stamps.stamp(toDevice.map(QPointF(x, y)), at);
        if (plain.contains(QRect(at, stampSize))) {
          copied.emplace_back(at, stamp);
          continue;
        }
      }
      drawn.emplace_back(x, y);
    }
  }
  for (const QPointF& centre : drawn) canvas.drawEllipse(centre, kRadius, kRadius);
  // In device pixels: the world transform that undoes the device's own scale.
  canvas.setWorldTransform(toDevice.inverted() * canvas.worldTransform());
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  for (const auto& [at, stamp] : copied) canvas.drawImage(at, stamp);
  canvas.restore();
}

int DotDrawable::getType() const { return WBBgType::dot; }
