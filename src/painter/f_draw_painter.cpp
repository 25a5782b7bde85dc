/*
 * Hands the canvas to the stored callback, first making it transparent unless the callback covers
 * it itself.
 */
#include "painter/f_draw_painter.h"

void FDrawPainter::paint(QPainter& canvas, const QSizeF& size) const {
  if (callbackClears_) {
    if (callback_) callback_(canvas, size);
    return;
  }
  // Saving and restoring keeps the Clear mode from reaching the callback's own drawing.
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_Clear);
  canvas.fillRect(QRectF(QPointF(0, 0), size), Qt::transparent);
  canvas.restore();
  if (callback_) callback_(canvas, size);
}
