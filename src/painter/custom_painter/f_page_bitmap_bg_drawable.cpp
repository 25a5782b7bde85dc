/*
 * Paints a picture scaled to fit the page and centred on it. draw passes the held image and colour
 * to the static drawFitted, which uses no object state, so a picture that is not held can be
 * painted the same way.
 */
#include "painter/custom_painter/f_page_bitmap_bg_drawable.h"

#include <algorithm>

#include "model/wb_bg_type.h"

int FPageBitmapBgDrawable::getType() const { return WBBgType::bitmap; }

void FPageBitmapBgDrawable::setWhiteboardDrawable(const std::shared_ptr<FDrawRequester>& p) {
  painter = p;
}

void FPageBitmapBgDrawable::draw(QPainter& canvas, QSizeF size) {
  if (!image) return;
  drawFitted(canvas, size, *image, bgColor);
}

void FPageBitmapBgDrawable::drawFitted(QPainter& canvas, QSizeF size, const QImage& image,
                                       const QColor& bgColor) {
  if (image.isNull()) return;
  const double w = size.width();
  const double h = size.height();
  // The smaller ratio keeps the whole picture inside the page: a 200 x 100 image on a 400 x 400
  // page gets s = 2 and starts at (0, 100).
  const double s = std::min(w / image.width(), h / image.height());
  if (bgColor.rgba() != 0x00000000) canvas.fillRect(QRectF(0, 0, w, h), bgColor);
  // A page without width or height gives s = 0: there is nothing to scale.
  if (!(s > 0)) return;
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  canvas.translate((w - image.width() * s) / 2, (h - image.height() * s) / 2);
  canvas.scale(s, s);
  canvas.drawImage(QPointF(0, 0), image);
  canvas.restore();
}
