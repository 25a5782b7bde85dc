/*
 * Paints the waiting rectangles and empties the list, so getBound must be read before onDraw to
 * learn the area about to be painted.
 */
#include "graphic/f_graphic_path_rect.h"

#include "graphic/f_graphic_type.h"
#include "model/math_utils.h"

int FGraphicPathRect::getType() const { return FGraphicType::typePathRect; }

void FGraphicPathRect::onDraw(QPainter& canvas) {
  canvas.save();
  canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  canvas.setCompositionMode(blendMode);
  for (const QRectF& r : rects) canvas.fillRect(r, color);
  canvas.restore();
  rects.clear();
}

QRectF FGraphicPathRect::getBound() {
  if (rects.empty()) return QRectF();
  // Starts from a real rectangle, since an empty one would pull the origin into the union.
  QRectF u = rects.front();
  for (const QRectF& r : rects) u = MathUtils::rectExpandToInclude(u, r);
  return u;
}
