#include "painter/f_tiled_recorder.h"

#include <QPainter>
#include <QPicture>
#include <QSemaphore>
#include <algorithm>
#include <optional>

#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "painter/f_cache_renderer.h"

namespace {

// One graphic as the workers draw it.
struct Item {
  FGraphicPtr graphic;
  std::optional<FGraphicTrace::RenderCopy> stroke;  // built and drawn on the workers
  QByteArray picture;                               // anything else, recorded here
  QRectF bound;                                     // logical pixels; empty: every band
};

// Runs fn(i) for i in [0, n) on the pool and waits.
template <typename Fn>
void runAll(QThreadPool* pool, int n, Fn fn) {
  QSemaphore done;
  for (int i = 0; i < n; ++i) {
    pool->start([&done, &fn, i] {
      fn(i);
      done.release();
    });
  }
  done.acquire(n);
}

QRectF strokeBound(const FGraphicTrace::RenderCopy& stroke) {
  const double g = stroke.grow;
  QRectF r = stroke.pen->path.boundingRect().adjusted(-g, -g, g, g);
  if (stroke.transform) r = stroke.transform->toTransform().mapRect(r);
  const double f = FCacheRenderer::kFringe;
  return r.adjusted(-f, -f, f, f);
}

bool touches(const QRectF& bound, const QRectF& band) {
  if (bound.isEmpty()) return true;
  return bound.left() < band.right() && band.left() < bound.right() &&
         bound.top() < band.bottom() && band.top() < bound.bottom();
}

void drawItem(QPainter& canvas, Item& item) {
  if (item.stroke) {
    // A copy of its own per band: painting caches data inside a shared path.
    QPainterPath path = item.stroke->pen->path;
    path.setFillRule(path.fillRule() == Qt::WindingFill ? Qt::OddEvenFill : Qt::WindingFill);
    path.setFillRule(item.stroke->pen->path.fillRule());
    FSinglePathDrawer drawer;
    drawer.paint = item.stroke->drawer.paint;
    drawer.path = std::move(path);
    canvas.save();
    if (item.stroke->transform) canvas.setTransform(item.stroke->transform->toTransform(), true);
    drawer.draw(canvas);
    canvas.restore();
    return;
  }
  QPicture picture;
  picture.setData(item.picture.constData(), uint(item.picture.size()));
  canvas.drawPicture(0, 0, picture);
}

}  // namespace

int FTiledRecorder::bandCount(const QThreadPool* pool, int height) {
  const int threads = pool ? std::max(1, pool->maxThreadCount()) : 1;
  return std::clamp(threads * 2, 1, std::max(1, height / 16));
}

FTiledRecorder::Bounds FTiledRecorder::record(QPainter& out, QSize pixels, double ratio,
                                              const QImage* background,
                                              const FGraphicManager& store, bool labelPass,
                                              QThreadPool* pool) {
  QThreadPool* workers = pool ? pool : QThreadPool::globalInstance();
  std::vector<Item> items;
  items.reserve(store.mainList.size() + store.nameLabelList.size());
  const auto add = [&](const FGraphicPtr& g) {
    if (!g->shown) return;
    Item item;
    item.graphic = g;
    if (auto* trace = dynamic_cast<FGraphicTrace*>(g.get())) {
      item.stroke = trace->renderCopy();
      if (item.stroke) items.push_back(std::move(item));
      return;
    }
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    g->draw(p);
    p.end();
    item.picture = QByteArray(picture.data(), int(picture.size()));
    item.bound = FCacheRenderer::drawnBound(*g);
    items.push_back(std::move(item));
  };
  for (const auto& g : store.mainList) add(g);
  if (labelPass)
    for (const auto& label : store.nameLabelList) add(label);

  // Paths and bounds, in chunks of strokes.
  const int n = int(items.size());
  const int chunks = std::clamp(n / 64, 1, 256);
  runAll(workers, chunks, [&](int c) {
    for (int i = c; i < n; i += chunks) {
      auto& stroke = items[i].stroke;
      if (!stroke) continue;
      FGraphicTrace::buildPathOf(*stroke->pen, *stroke->points);
      items[i].bound = strokeBound(*stroke);
    }
  });

  // Bands across the whole width, each on its own image, copied in at the end.
  const int bands = bandCount(workers, pixels.height());
  std::vector<QImage> painted(bands);
  runAll(workers, bands, [&](int b) {
    const int top = pixels.height() * b / bands;
    const int bottom = pixels.height() * (b + 1) / bands;
    if (bottom <= top) return;
    QImage band(pixels.width(), bottom - top, QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    band.setDevicePixelRatio(ratio);
    const QRectF logical(0, top / ratio, pixels.width() / ratio, (bottom - top) / ratio);
    QPainter canvas(&band);
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    canvas.translate(0, -logical.top());
    canvas.setClipRect(logical);
    if (background) canvas.drawImage(QPointF(0, 0), *background);
    for (auto& item : items)
      if (touches(item.bound, logical)) drawItem(canvas, item);
    canvas.end();
    painted[b] = std::move(band);
  });
  out.save();
  out.resetTransform();
  out.setClipping(false);
  out.setCompositionMode(QPainter::CompositionMode_Source);
  for (int b = 0; b < bands; ++b) {
    if (painted[b].isNull()) continue;
    painted[b].setDevicePixelRatio(1);
    out.drawImage(QPoint(0, pixels.height() * b / bands), painted[b]);
  }
  out.restore();
  Bounds bounds;
  bounds.reserve(items.size());
  for (auto& item : items) {
    if (item.stroke) {
      auto* trace = static_cast<FGraphicTrace*>(item.graphic.get());
      trace->adoptDrawnPath(item.stroke->pen->path.boundingRect());
    }
    bounds.emplace_back(item.graphic, item.bound);
  }
  return bounds;
}
