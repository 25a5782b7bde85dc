/*
 * Keeps the pixels of one growing stroke in an image: update brings them up to date with the path,
 * draw copies them to the canvas. update compares a key and the element count with those of last
 * time, then strokes the whole path, strokes only around the new elements, or does nothing. draw
 * relies on an earlier update and calls update itself when the canvas origin has moved to another
 * fraction of a pixel. boundPixels_ limits what is copied and later cleared, so its pixels must
 * lie inside valid_.
 */
#include "painter/f_live_stroke_layer.h"

#include <algorithm>
#include <cmath>

#include "graphic/f_graphic_trace.h"
#include "model/math_utils.h"

namespace {

using Paint = FSinglePathDrawer::Paint;

// Bounds of points, also of a segment that is a straight line along an axis.
struct Box {
  // Right less than left marks an empty box, so the first point sets all four sides instead of
  // stretching the box from the origin.
  double left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  void add(QPointF p) {
    if (empty()) {
      left = right = p.x();
      top = bottom = p.y();
      return;
    }
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  // Touching counts, and so does a box without height or width, which QRectF::intersects would
  // reject.
  bool meets(const QRectF& r) const {
    return !empty() && left <= r.right() && right >= r.left() && top <= r.bottom() &&
           bottom >= r.top();
  }
  QRectF rect() const {
    return empty() ? QRectF() : QRectF(QPointF(left, top), QPointF(right, bottom));
  }
};

QPointF pointAt(const QPainterPath& path, int i) {
  const QPainterPath::Element e = path.elementAt(i);
  return QPointF(e.x, e.y);
}

// Copies elements [from, to) of one subpath.
void appendElements(QPainterPath& out, const QPainterPath& path, int from, int to) {
  for (int k = from; k < to;) {
    const QPainterPath::Element e = path.elementAt(k);
    // A cubic takes three elements: its first control point, then two data elements with the
    // second control point and the end.
    if (e.type == QPainterPath::CurveToElement && k + 2 < to) {
      out.cubicTo(QPointF(e.x, e.y), pointAt(path, k + 1), pointAt(path, k + 2));
      k += 3;
    } else if (e.type == QPainterPath::MoveToElement) {
      out.moveTo(e.x, e.y);
      ++k;
    } else {
      out.lineTo(e.x, e.y);
      ++k;
    }
  }
}

// A paint field that affects pixels has to be compared here, or changing it would leave the old
// pixels in the image.
bool samePaint(const Paint& a, const Paint& b) {
  return a.color.rgba64() == b.color.rgba64() && a.style == b.style &&
         a.strokeWidth == b.strokeWidth && a.cap == b.cap && a.join == b.join &&
         a.miterLimit == b.miterLimit && a.antiAlias == b.antiAlias && a.blendMode == b.blendMode;
}

}  // namespace

std::shared_ptr<FGraphicTrace> FLiveStrokeLayer::traceShownBy(
    const std::shared_ptr<FGraphic>& graphic) {
  auto trace = std::dynamic_pointer_cast<FGraphicTrace>(graphic);
  // Only a trace being drawn has a path that grows piece by piece; any other is rebuilt whole
  // when drawn.
  if (!trace || !trace->isDrawing || !trace->shown || trace->transformMatrix) return nullptr;
  // Other blend modes do not compose over the canvas as over a transparent image.
  if (trace->singlePathDrawer.paint.blendMode != QPainter::CompositionMode_SourceOver)
    return nullptr;
  return trace;
}

double FLiveStrokeLayer::reachOf(const Paint& paint) {
  // The anti-aliased fringe and the rounding to whole pixels.
  constexpr double kFringe = 2;
  if (paint.style == Paint::Style::fill) return kFringe;
  // With round joins, width 10 reaches 5 + 2 = 7 for a round cap and about 7.07 + 2 = 9.07 for a
  // square one, whose corner lies half a width along and half across.
  double half = std::max(paint.strokeWidth, 1.0) / 2;
  if (paint.cap == Qt::SquareCap) half *= M_SQRT2;
  if (paint.join == Qt::MiterJoin || paint.join == Qt::SvgMiterJoin)
    half *= std::max(paint.miterLimit, M_SQRT2);
  return half + kFringe;
}

QPainterPath FLiveStrokeLayer::piecesNear(const QPainterPath& path, const QRectF& area,
                                          const Paint& paint) {
  QPainterPath out;
  out.setFillRule(path.fillRule());
  const double reach = reachOf(paint);
  // Elements are tested by their centre line, so the area grows by the reach to catch strokes that
  // only spill into it.
  const QRectF zone = area.adjusted(-reach, -reach, reach, reach);
  const bool fill = paint.style == Paint::Style::fill;
  const int n = path.elementCount();
  for (int start = 0; start < n;) {
    int end = start + 1;
    while (end < n && path.elementAt(end).type != QPainterPath::MoveToElement) ++end;
    Box box;
    for (int k = start; k < end; ++k) box.add(pointAt(path, k));
    const QPointF first = pointAt(path, start);
    const QPointF last = pointAt(path, end - 1);
    // A subpath that ends where it starts is joined there, not capped: it goes whole, as does
    // a filled one, whose pixels depend on all of its outline.
    const bool closed =
        std::abs(first.x() - last.x()) < 1e-3 && std::abs(first.y() - last.y()) < 1e-3;
    if (end - start < 2 || !box.meets(zone)) {
      start = end;
      continue;
    }
    if (fill || closed) {
      out.moveTo(first);
      appendElements(out, path, start + 1, end);
      start = end;
      continue;
    }
    // Runs of segments that reach the zone; where a run is cut, its cap lies farther from the
    // area than the stroke reaches, as does the join the whole path has there.
    QPointF current = first;
    bool inRun = false;
    for (int k = start + 1; k < end;) {
      const QPainterPath::Element e = path.elementAt(k);
      const bool curve = e.type == QPainterPath::CurveToElement && k + 2 < end;
      const int next = curve ? k + 3 : k + 1;
      Box segment;
      segment.add(current);
      // A cubic lies within the hull of its end and control points, so a box round them cannot
      // miss a part of it.
      for (int j = k; j < next; ++j) segment.add(pointAt(path, j));
      const QPointF to = pointAt(path, next - 1);
      // For points A, B, C, D with only B to C near the zone, this yields a move to B and a line
      // to C. Neighbouring segments that both meet it share one subpath, so the join between them
      // is still stroked.
      if (segment.meets(zone)) {
        if (!inRun) out.moveTo(current);
        inRun = true;
        if (curve)
          out.cubicTo(QPointF(e.x, e.y), pointAt(path, k + 1), to);
        else
          out.lineTo(to);
      } else {
        inRun = false;
      }
      current = to;
      k = next;
    }
    start = end;
  }
  return out;
}

bool FLiveStrokeLayer::same(const Key& a, const Key& b) {
  return a.generation == b.generation && samePaint(a.paint, b.paint) && a.pixels == b.pixels &&
         a.ratio == b.ratio && a.phase == b.phase;
}

QTransform FLiveStrokeLayer::toImage() const {
  // Image pixel = logical * ratio + phase: at ratio 2 and phase 0.25, x 10 lands on 20.25.
  return QTransform(key_.ratio, 0, 0, key_.ratio, key_.phase.x(), key_.phase.y());
}

QRect FLiveStrokeLayer::imageRect(const QRectF& area) const {
  if (area.isEmpty()) return QRect();
  // Bounded in reals first: a far or broken point must not reach an integer conversion.
  const QRectF r = toImage().mapRect(area).intersected(QRectF(image_.rect()));
  if (r.isEmpty() || !std::isfinite(r.left()) || !std::isfinite(r.top()) ||
      !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
    return QRect();
  // Rounds outward so that partly covered pixels count: 20.25 to 24.25 becomes the five pixels 20
  // to 24.
  return r.toAlignedRect().intersected(image_.rect());
}

QRectF FLiveStrokeLayer::logicalRect(const QRect& pixels) const {
  if (pixels.isEmpty()) return QRectF();
  return toImage().inverted().mapRect(QRectF(pixels));
}

void FLiveStrokeLayer::clearPixels(const QRect& pixels) {
  if (pixels.isEmpty()) return;
  QPainter p(&image_);
  // Source mode replaces the pixels; painting transparent over them in the default mode would
  // change nothing.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(pixels, Qt::transparent);
}

void FLiveStrokeLayer::ensureCleared(const QRect& pixels) {
  // A new QImage holds undefined data. Only the part not yet valid is cleared, so strokes already
  // drawn within pixels survive.
  const QRegion fresh = QRegion(pixels).subtracted(valid_);
  if (fresh.isEmpty()) return;
  QPainter p(&image_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : fresh) p.fillRect(r, Qt::transparent);
  valid_ += pixels;
}

void FLiveStrokeLayer::reset() {
  // The bounds stay as they were: drawWhole needs them to clear the old pixels and to report their
  // area as changed.
  trace_.reset();
  traceKey_ = nullptr;
}

bool FLiveStrokeLayer::holds(const FGraphic* graphic) const {
  // The pointer alone is not enough, since a new graphic may be given the address of a destroyed
  // one.
  return graphic && traceKey_ == graphic && !trace_.expired();
}

QRectF FLiveStrokeLayer::drawWhole(FGraphicTrace& trace, const Key& key) {
  // Taken before bound_ is overwritten, since the canvas must be repainted both where the stroke
  // was and where it is now.
  const QRectF before = bound_;
  key_ = key;
  if (image_.size() != key.pixels) {
    image_ = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
    valid_ = QRegion();
  } else {
    clearPixels(boundPixels_);
  }
  elementCount_ = trace.pen().path.elementCount();
  const QRectF path = trace.pen().path.boundingRect();
  const double reach = reachOf(key.paint);
  boundPixels_ = imageRect(path.adjusted(-reach, -reach, reach, reach));
  bound_ = logicalRect(boundPixels_);
  ensureCleared(boundPixels_);
  if (!boundPixels_.isEmpty()) {
    QPainter p(&image_);
    p.setTransform(toImage());
    FSinglePathDrawer drawer;
    drawer.paint = key.paint;
    drawer.path = trace.pen().path;
    drawer.draw(p);
  }
  return MathUtils::uniteAreas(before, bound_);
}

void FLiveStrokeLayer::paintPieces(FGraphicTrace& trace, const QRect& pixels) {
  QPainter p(&image_);
  // The area is emptied before stroking, because painting anti-aliased edges over themselves would
  // make them denser and the old end cap would remain.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(pixels, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Set in image pixels, before the transform, so that it is exactly those pixels.
  p.setClipRect(pixels);
  p.setTransform(toImage());
  FSinglePathDrawer drawer;
  drawer.paint = key_.paint;
  // Uses the whole pixels just cleared, not the smaller changed area, so that everything erased is
  // drawn again.
  drawer.path = piecesNear(trace.pen().path, logicalRect(pixels), key_.paint);
  drawer.draw(p);
}

QRectF FLiveStrokeLayer::update(const std::shared_ptr<FGraphicTrace>& trace, const QSizeF& size,
                                double ratio) {
  if (!trace || !std::isfinite(size.width()) || !std::isfinite(size.height()) || size.isEmpty() ||
      !std::isfinite(ratio) || ratio <= 0)
    return QRectF();
  Key key;
  key.generation = trace->pen().pathGeneration();
  key.paint = trace->preparePaint();
  // One pixel more each way for an origin within a pixel.
  key.pixels = QSize(int(std::ceil(std::min(size.width() * ratio, 1.0e5))) + 1,
                     int(std::ceil(std::min(size.height() * ratio, 1.0e5))) + 1);
  key.ratio = ratio;
  key.phase = phase_;
  size_ = size;
  const QPainterPath& path = trace->pen().path;
  const int count = path.elementCount();
  const bool sameTrace = traceKey_ == trace.get() && trace_.lock() == trace;
  // A shorter path means pieces were taken away, and a count of zero that nothing was drawn yet;
  // neither can be handled by adding pieces.
  if (!sameTrace || !same(key, key_) || count < elementCount_ || elementCount_ == 0) {
    trace_ = trace;
    traceKey_ = trace.get();
    return drawWhole(*trace, key);
  }
  // An edit that keeps the element count is noticed only through the generation in the key.
  if (count == elementCount_) return QRectF();
  // The pieces added since, from the end they continue (whose cap becomes a join).
  Box added;
  // Growing from 5 to 7 elements visits 4, 5 and 6, where 4 is the old end point.
  for (int k = elementCount_ - 1; k < count; ++k) added.add(pointAt(path, k));
  elementCount_ = count;
  const double reach = reachOf(key.paint);
  const QRect pixels = imageRect(added.rect().adjusted(-reach, -reach, reach, reach));
  if (pixels.isEmpty()) return QRectF();
  boundPixels_ = boundPixels_.united(pixels);
  // Covers the united rectangle, not just the new pixels: draw copies all of it, including corners
  // no stroke has touched.
  ensureCleared(boundPixels_);
  paintPieces(*trace, pixels);
  bound_ = logicalRect(boundPixels_);
  return logicalRect(pixels);
}

bool FLiveStrokeLayer::draw(QPainter& canvas, QRectF* changed) {
  const auto trace = trace_.lock();
  if (!trace || traceKey_ != trace.get() || image_.isNull()) return false;
  const QTransform t = canvas.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != key_.ratio || t.m22() != key_.ratio)
    return false;
  const QPointF origin(t.dx(), t.dy());
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) return false;
  // Splits the origin into whole pixels and a fraction: 10.25 gives 10 and 0.25, and -0.25 gives
  // -1 and 0.75, so the fraction is not negative.
  const QPointF whole(std::floor(origin.x()), std::floor(origin.y()));
  if (origin - whole != key_.phase) {
    // Must be set before update, which puts it in the key; the differing key then makes it stroke
    // the whole path at the new fraction.
    phase_ = origin - whole;
    const QRectF redrawn = update(trace, size_, key_.ratio);
    if (changed) *changed = MathUtils::uniteAreas(*changed, redrawn);
  }
  // Nothing of the stroke lies on the image, which still counts as drawn, so the caller need not
  // stroke it.
  if (boundPixels_.isEmpty()) return true;
  // Qt applies the left factor first. The inverse of t cancels the world transform and what the
  // painter adds after it, leaving just the shift by whole pixels, so the image is not resampled.
  canvas.save();
  // Image pixels onto device pixels one to one.
  canvas.setWorldTransform(QTransform::fromTranslate(whole.x(), whole.y()) * t.inverted() *
                           canvas.worldTransform());
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  canvas.drawImage(QPointF(boundPixels_.topLeft()), image_, QRectF(boundPixels_));
  canvas.restore();
  return true;
}
