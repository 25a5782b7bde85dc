#include "painter/f_simple_draw_layer.h"

#include <algorithm>
#include <cmath>

namespace {

// Sizes come from window and peer geometry: anything not finite or not positive is empty, and a
// side is capped so that a bogus size cannot ask for gigabytes.
constexpr double kMaxSidePixels = 16384;

double sanitizeLength(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }

int devicePixels(double logical, double ratio) {
  const double px = std::ceil(logical * ratio);
  return static_cast<int>(std::clamp(px, 1.0, kMaxSidePixels));
}

}  // namespace

FSimpleDrawLayer::FSimpleDrawLayer(double width, double height, double devicePixelRatio)
    : width_(sanitizeLength(width)),
      height_(sanitizeLength(height)),
      devicePixelRatio_(std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio
                                                                                : 1.0) {}

FSimpleDrawLayer::~FSimpleDrawLayer() {
  if (canvas_) canvas_->end();
}

QSize FSimpleDrawLayer::pixelSize() const {
  return {devicePixels(width_, devicePixelRatio_), devicePixels(height_, devicePixelRatio_)};
}

QImage FSimpleDrawLayer::makeImage() {
  std::optional<QImage> spare = std::move(spare_);
  spare_.reset();
  if (spare && spare->size() == pixelSize() && spare->isDetached()) {
    spare->setDevicePixelRatio(devicePixelRatio_);
    spare->fill(Qt::transparent);
    return std::move(*spare);
  }
  QImage image(pixelSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio_);
  image.fill(Qt::transparent);
  return image;
}

QPainter* FSimpleDrawLayer::beginRecord(bool mergeOld) {
  if (recording_) return canvas_.get();
  const bool continueOld = mergeOld && picture_;
  const bool inPlace = continueOld && picture_->size() == pixelSize();
  if (inPlace) {
    // Same pixels as a cleared canvas with the old picture drawn on it. The picture is painted in
    // place: a copy of it held elsewhere (a frame, a snapshot) detaches and keeps the old pixels.
    recorder_ = std::make_unique<QImage>(std::move(*picture_));
    picture_.reset();
  } else {
    recorder_ = std::make_unique<QImage>(makeImage());
  }
  canvas_ = std::make_unique<QPainter>(recorder_.get());
  canvas_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (width_ <= 0 || height_ <= 0) canvas_->setClipRect(QRectF());  // an empty recording area
  if (continueOld && !inPlace) {
    canvas_->drawImage(QPointF(0, 0), *picture_);
  }
  recording_ = true;
  return canvas_.get();
}

void FSimpleDrawLayer::endRecord() {
  if (!recording_ || !recorder_) return;
  canvas_->end();
  picture_ = std::move(*recorder_);
  canvas_.reset();
  recorder_.reset();
  recording_ = false;
}

void FSimpleDrawLayer::resizeLayer(double width, double height) {
  width = sanitizeLength(width);
  height = sanitizeLength(height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  spare_.reset();
  clear();
}

void FSimpleDrawLayer::clear() { picture_.reset(); }

void FSimpleDrawLayer::setPicture(QImage picture) {
  spare_.reset();
  picture.setDevicePixelRatio(devicePixelRatio_);
  picture_ = std::move(picture);
}

void FSimpleDrawLayer::reuseMemoryOf(FSimpleDrawLayer& old) {
  if (&old == this || !old.picture_ || old.recording_) return;
  if (old.picture_->format() != QImage::Format_ARGB32_Premultiplied) return;
  spare_ = std::move(old.picture_);
  old.picture_.reset();
}

void FSimpleDrawLayer::drawPicture(QPainter& canvas) const {
  if (picture_) canvas.drawImage(QPointF(0, 0), *picture_);
}
