#pragma once

#include <QImage>
#include <memory>
#include <optional>

#include "painter/custom_painter/f_page_bg_drawable.h"

// A picture as the page background: fitted into the page without distortion, centred, over the
// background colour.
class FPageBitmapBgDrawable : public FPageBgDrawable {
 public:
  int getType() const override;
  // The painter is not owned; it is told when an image has arrived.
  void setWhiteboardDrawable(const std::shared_ptr<FDrawRequester>& painter) override;
  // Nothing without an image.
  void draw(QPainter& canvas, QSizeF size) override;

  bool hasImage() const { return image.has_value(); }

  // Scale min(w / iw, h / ih), centred; the colour fills the page first unless it is fully
  // transparent.
  static void drawFitted(QPainter& canvas, QSizeF size, const QImage& image, const QColor& bgColor);

 protected:
  std::optional<QImage> image;
  std::weak_ptr<FDrawRequester> painter;
};
