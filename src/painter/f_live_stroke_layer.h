#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <memory>

#include "graphic/f_single_path_drawer.h"

class FGraphic;
class FGraphicTrace;

// A stroke in progress drawn alone on a transparent image. When its path grows, only the pieces
// of the path that reach the changed area are stroked again there, so that keeping it up to date
// and showing it cost what changed, not the stroke's length. Its pixels equal those of stroking
// the whole path, and drawing them source-over gives what stroking onto the canvas gives.
class FLiveStrokeLayer {
 public:
  // A trace being drawn, shown and without a transform.
  static std::shared_ptr<FGraphicTrace> traceShownBy(const std::shared_ptr<FGraphic>& graphic);

  // Brings the image to the trace as it is now, for a canvas of that logical size and device
  // pixel ratio. Returns what changed in logical pixels of the canvas (empty: nothing).
  QRectF update(const std::shared_ptr<FGraphicTrace>& trace, const QSizeF& size, double ratio);
  // Draws the stroke onto the canvas (logical pixels of the board canvas). False, drawing
  // nothing, when the canvas does not map device pixels one to one at the layer's ratio; then
  // the caller strokes the trace itself. A canvas whose device origin lies elsewhere within a
  // pixel draws the image anew first, and what that changed joins changed.
  bool draw(QPainter& canvas, QRectF* changed);
  // Forgets the stroke; its pixels are cleared when the next one is drawn.
  void reset();
  bool holds(const FGraphic* graphic) const;
  // Where the image holds the stroke, logical pixels.
  QRectF bound() const { return bound_; }

  // The pieces of the path that can paint inside area when the path is drawn with this paint,
  // as subpaths of their own: segments of a stroked path, whole subpaths of a filled one.
  // Stroking or filling them gives the pixels of the whole path inside area.
  static QPainterPath piecesNear(const QPainterPath& path, const QRectF& area,
                                 const FSinglePathDrawer::Paint& paint);
  // How far from its path a drawn path can change pixels.
  static double reachOf(const FSinglePathDrawer::Paint& paint);

 private:
  struct Key {
    quint64 generation = 0;
    FSinglePathDrawer::Paint paint;
    QSize pixels;
    double ratio = 1;
    QPointF phase;
  };
  static bool same(const Key& a, const Key& b);
  QTransform toImage() const;
  // Logical area to whole image pixels, and back.
  QRect imageRect(const QRectF& area) const;
  QRectF logicalRect(const QRect& pixels) const;
  QRectF drawWhole(FGraphicTrace& trace, const Key& key);
  void clearPixels(const QRect& pixels);
  // Makes the image transparent wherever it was never cleared within pixels.
  void ensureCleared(const QRect& pixels);
  void paintPieces(FGraphicTrace& trace, const QRect& pixels);

  QImage image_;
  // Where the image holds the stroke or transparency; elsewhere it was never written (a large
  // image is only touched where strokes go).
  QRegion valid_;
  QSizeF size_;
  std::weak_ptr<FGraphicTrace> trace_;
  const FGraphic* traceKey_ = nullptr;
  Key key_;
  int elementCount_ = 0;
  QRectF bound_;
  QRect boundPixels_;
  // The fraction of a device pixel at which the canvas origin lies, as the last frame had it.
  QPointF phase_;
};
