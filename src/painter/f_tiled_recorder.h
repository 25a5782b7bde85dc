#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QThreadPool>
#include <utility>
#include <vector>

#include "graphic/f_graphic.h"

class FGraphicManager;

// Records a whole page in bands painted on a thread pool. Free-hand strokes, the bulk of a page,
// have their paths built on the workers and are drawn only into the bands their bound touches,
// clipped to them; other graphics are recorded on the calling thread into pictures that the
// workers replay. The calling thread waits for the workers, so that no graphic changes meanwhile.
class FTiledRecorder {
 public:
  using Bounds = std::vector<std::pair<FGraphicPtr, QRectF>>;
  // Draws background, every graphic of the drawing order and (labelPass) the labels again on
  // top onto the canvas of a transparent image of that many device pixels; the pixels equal
  // those of drawing them in order on one painter. Answers the drawn bound of each graphic.
  static Bounds record(QPainter& canvas, QSize pixels, double ratio, const QImage* background,
                       const FGraphicManager& store, bool labelPass, QThreadPool* pool);
  // How many bands a recording splits into with this pool.
  static int bandCount(const QThreadPool* pool, int height);
};
