#include "painter/custom_painter/dot_drawable.h"

#include <QDebug>
#include <QHash>
#include <QImage>
#include <QRegion>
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

  // Where the stamp of a dot centred at `centre` (device pixels) goes.
  QPoint topLeftOf(QPointF centre) const {
    return {static_cast<int>(std::floor(centre.x() - radius_.width())) - 1,
            static_cast<int>(std::floor(centre.y() - radius_.height())) - 1};
  }

  // The pixels around a dot centred at `centre` (device pixels); `topLeft` gets where they go.
  const QImage& stamp(QPointF centre, QPoint& topLeft) {
    topLeft = topLeftOf(centre);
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

// How many periods of `pitch` device pixels first make a whole number of pixels (up to 4), or 0.
int dotPeriodsInTile(double pitch) {
  for (int k = 1; k <= 4; ++k)
    if (std::abs(k * pitch - std::round(k * pitch)) < 1e-6) return k;
  return 0;
}

// The copied dots as one tiled brush: dots whose spacing comes to whole device pixels (after a
// few periods) repeat the same pixels, so a tile of those periods, each dot stamped where it
// lies, paints every copied dot and the plain fill between them in one rectangle.
class DotTiling {
 public:
  // Dots at the columns `xs` and rows `ys` (logical), on the background colour.
  DotTiling(const QTransform& toDevice, DotStampCache& stamps, const QColor& background,
            const std::vector<double>& xs, const std::vector<double>& ys)
      : toDevice_(toDevice), stamps_(stamps), background_(background), xs_(xs), ys_(ys) {}

  bool possible() const {
    return toDevice_.m11() > 0 && toDevice_.m22() > 0 &&
           dotPeriodsInTile(DotDrawable::kPitch * toDevice_.m11()) > 0 &&
           dotPeriodsInTile(DotDrawable::kPitch * toDevice_.m22()) > 0;
  }

  // The device pixels of the dots of columns [x0, x1] and rows [y0, y1] and the fill between
  // them, within `plain`.
  QRect area(int x0, int x1, int y0, int y1, const QRect& plain) const {
    return QRect(start(x0, y0), start(x1 + 1, y1 + 1) - QPoint(1, 1)) & plain;
  }

  // Paints `area`, the tile starting at the dot of column x0 and row y0, in device pixels.
  void paint(QPainter& canvas, int x0, int y0, const QRect& area) {
    const int kx = dotPeriodsInTile(DotDrawable::kPitch * toDevice_.m11());
    const int ky = dotPeriodsInTile(DotDrawable::kPitch * toDevice_.m22());
    const QPoint origin = start(x0, y0);
    const QPoint end = start(x0 + kx, y0 + ky);
    QImage tile(end.x() - origin.x(), end.y() - origin.y(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&tile);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(tile.rect(), background_);
      for (int a = 0; a < kx; ++a)
        for (int b = 0; b < ky; ++b) {
          QPoint at;
          const QImage& stamp = stamps_.stamp(centre(x0 + a, y0 + b), at);
          p.drawImage(at - origin, stamp);
        }
    }
    canvas.setBrushOrigin(origin);
    canvas.fillRect(area, QBrush(tile));
  }

 private:
  // A dot's centre in device pixels; past the last column or row, where the next would be.
  QPointF centre(int i, int j) const {
    return toDevice_.map(QPointF(along(xs_, i), along(ys_, j)));
  }
  static double along(const std::vector<double>& at, int i) {
    return i < int(at.size()) ? at[size_t(i)]
                              : at.back() + (i + 1 - int(at.size())) * DotDrawable::kPitch;
  }
  QPoint start(int i, int j) const { return stamps_.topLeftOf(centre(i, j)); }

  QTransform toDevice_;
  DotStampCache& stamps_;
  QColor background_;
  const std::vector<double>& xs_;
  const std::vector<double>& ys_;
};

}  // namespace

DotDrawable::DotDrawable() : dotColor(DefaultBgColors::DotColor()) {
  bgColor = DefaultBgColors::DarkBgColor();
}

void DotDrawable::draw(QPainter& canvas, QSizeF size) {
  qDebug().noquote()
      << QStringLiteral("dotDrawable 绘制背景 size: %1 * %2").arg(size.width()).arg(size.height());
  if (GlobalDataManager::instance().isInfinity) {
    clearingFill(canvas, size);
    return;
  }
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
  // Pitch and radius stay fixed whatever the board's scale.
  std::vector<double> xs, ys;
  for (double x = kOffset; x < size.width(); x += kPitch) xs.push_back(x);
  for (double y = kOffset; y < size.height(); y += kPitch) ys.push_back(y);
  DotTiling tiling(toDevice, stamps, bgColor, xs, ys);
  const bool tiled = copies && tiling.possible();
  // The copied dots: with a tile, the columns [x0, x1] and rows [y0, y1] whose stamps lie
  // within the plain fill; else each stamp where it goes.
  int x0 = int(xs.size()), x1 = -1, y0 = int(ys.size()), y1 = -1;
  std::vector<std::pair<QPoint, QImage>> copied;
  std::vector<QPointF> drawn;
  for (int i = 0; i < int(xs.size()); ++i) {
    for (int j = 0; j < int(ys.size()); ++j) {
      const QPointF centre = toDevice.map(QPointF(xs[i], ys[j]));
      if (copies && plain.contains(QRect(stamps.topLeftOf(centre), stampSize))) {
        if (tiled) {
          x0 = std::min(x0, i), x1 = std::max(x1, i);
          y0 = std::min(y0, j), y1 = std::max(y1, j);
        } else {
          QPoint at;
          const QImage& stamp = stamps.stamp(centre, at);
          copied.emplace_back(at, stamp);
        }
        continue;
      }
      drawn.emplace_back(xs[i], ys[j]);
    }
  }
  const QRect tileArea = x0 <= x1 && y0 <= y1 ? tiling.area(x0, x1, y0, y1, plain) : QRect();
  // In device pixels: the world transform that undoes the device's own scale.
  const QTransform devicePixels = toDevice.inverted() * canvas.worldTransform();
  canvas.save();
  if (!tileArea.isEmpty()) {
    // The tile paints its area whole: the clearing fill goes around it.
    const QTransform world = canvas.worldTransform();
    canvas.setWorldTransform(devicePixels);
    constexpr int kFar = 1 << 24;
    canvas.setClipRegion(QRegion(-kFar, -kFar, 2 * kFar, 2 * kFar).subtracted(tileArea));
    canvas.setWorldTransform(world);
  }
  clearingFill(canvas, size);
  canvas.restore();

  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(dotColor);
  for (const QPointF& centre : drawn) canvas.drawEllipse(centre, kRadius, kRadius);
  canvas.setWorldTransform(devicePixels);
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  if (!tileArea.isEmpty()) tiling.paint(canvas, x0, y0, tileArea);
  for (const auto& [at, stamp] : copied) canvas.drawImage(at, stamp);
  canvas.restore();
}

int DotDrawable::getType() const { return WBBgType::dot; }
