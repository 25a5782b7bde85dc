#include "painter/f_tiled_recorder.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPicture>
#include <QSemaphore>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>

#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_trace.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_simple_draw_layer.h"
#include "utils/after_due_timers.h"
#include "utils/thread_priority.h"

// Not in the anonymous namespace: Job, a member of a class with linkage, holds a list of them.
namespace tiled_recorder {

// One graphic as the workers draw it: copies only, never the graphic itself.
struct Item {
  const FGraphic* key = nullptr;  // filed in the index built on the workers
  std::weak_ptr<FGraphic> graphic;
  std::optional<FGraphicTrace::RenderCopy> stroke;  // built and drawn on the workers
  QByteArray picture;                               // anything else, recorded here
  QRectF bound;                                     // logical pixels; empty: every band
  std::optional<QRectF> pathBound;
};

}  // namespace tiled_recorder

namespace {

using tiled_recorder::Item;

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

void drawItem(QPainter& canvas, const Item& item) {
  if (item.stroke) {
    // A copy of its own per band: painting caches data inside a shared path.
    QPainterPath path = item.stroke->pen->path;
    const Qt::FillRule rule = path.fillRule();
    path.setFillRule(rule == Qt::WindingFill ? Qt::OddEvenFill : Qt::WindingFill);  // detaches
    path.setFillRule(rule);
    item.stroke->draw(canvas, std::move(path));
    return;
  }
  QPicture picture;
  picture.setData(item.picture.constData(), uint(item.picture.size()));
  canvas.drawPicture(0, 0, picture);
}

}  // namespace

struct FTiledRecorder::Job {
  QSize pixels;
  double ratio = 1;
  QImage background;                                    // shared, read only
  std::shared_ptr<FPageBgDrawable> backgroundDrawable;  // paints background, on a worker
  QSizeF backgroundSize;
  std::vector<Item> items;
  std::vector<FGraphicPtr> graphics;  // parallel to items; touched on the calling thread only
  // The drawing order (labels after mainCount) as taken at the start, copied up to `copied`.
  std::vector<FGraphicPtr> order;
  size_t mainCount = 0;
  size_t copied = 0;
  FRecordingLift lift;
  QImage image;  // the picture; bands paint into disjoint rows
  // Recording only inside these device rectangles, over a copy of base; none: everywhere.
  std::vector<QRect> areas;
  QImage base;
  int spanTop = 0;  // the device rows the bands share out
  int spanBottom = 0;
  uchar* bits = nullptr;
  // Items before this one make the picture below, copied row by row on the way, and those up to
  // liftedEnd are painted alone too; none: npos.
  size_t belowItem = FTiledRecorder::kNoBelow;
  size_t liftedEnd = 0;
  QImage below;
  uchar* belowBits = nullptr;
  QImage alone;
  uchar* aloneBits = nullptr;
  int bands = 1;
  std::vector<int> edges;  // bands + 1 device rows
  int chunks = 1;
  std::atomic<int> left{0};
  std::atomic<bool> cancelled{false};
  FGraphicSpatialIndex index;  // filed on a worker while the bands paint
  FTiledRecorder::Stats stats;
  QThreadPool* pool = nullptr;
  // How far the workers lower their priority below the UI thread's.
  int yieldBy = 10;
  std::function<void()> done;
};

namespace {

using Job = FTiledRecorder::Job;

double threadCpuMs(const Job& job) {
  yieldThisThreadToUi(job.yieldBy);
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void fileIndex(Job& job) {
  // Areas alone say nothing of where the rest of the page lies.
  if (!job.areas.empty()) return;
  for (const auto& item : job.items) {
    if (job.cancelled.load(std::memory_order_relaxed)) return;
    job.index.insert(item.key, item.graphic, item.bound);
  }
}

// After the last band: the paths go here rather than on the thread that takes the picture.
void releasePaths(Job& job) {
  for (auto& item : job.items) item.stroke.reset();
}

// Band edges (device rows) that give each band about the same drawing work: a stroke costs its
// path's size, spread over the rows it covers. Even bands would hand a crowded strip to one
// worker, and more bands than workers draw every stroke that crosses an edge once more.
std::vector<int> balancedEdges(const Job& job) {
  // Rows counted from the span's top.
  const int height = job.spanBottom - job.spanTop;
  const double offset = job.spanTop;
  std::vector<double> density(size_t(height) + 1, 0.0);  // differences of cost per row
  double total = 0;
  for (const auto& item : job.items) {
    const double cost = item.stroke ? double(item.stroke->pen->path.elementCount()) + 16 : 100;
    double top = 0, bottom = height;
    if (!item.bound.isEmpty()) {
      top = std::clamp(std::floor(item.bound.top() * job.ratio) - offset, 0.0, double(height));
      bottom = std::clamp(std::ceil(item.bound.bottom() * job.ratio) - offset, 0.0, double(height));
    }
    if (!(bottom > top)) continue;
    density[size_t(top)] += cost / (bottom - top);
    density[size_t(bottom)] -= cost / (bottom - top);
    total += cost;
  }
  std::vector<int> edges{0};
  const auto fromSpan = [&] {
    for (int& e : edges) e += job.spanTop;
    return edges;
  };
  if (!(total > 0)) {
    for (int b = 1; b <= job.bands; ++b) edges.push_back(height * b / job.bands);
    return fromSpan();
  }
  double perRow = 0, sum = 0;
  for (int y = 0; y < height && int(edges.size()) < job.bands; ++y) {
    perRow += density[size_t(y)];
    sum += perRow;
    // The fixed cost of a row keeps empty strips from making one band tall and slow to clip.
    if (sum + double(y + 1) * total / (16.0 * height) >=
        double(edges.size()) * total * (1 + 1 / 16.0) / job.bands)
      edges.push_back(y + 1);
  }
  while (int(edges.size()) < job.bands) edges.push_back(height);
  edges.push_back(height);
  return fromSpan();
}

void paintBand(Job& job, int b) {
  const int top = job.edges[size_t(b)];
  const int bottom = job.edges[size_t(b) + 1];
  if (bottom <= top) return;
  const qsizetype rowBytes = job.image.bytesPerLine();
  // The band's rows of a picture, as an image of its own.
  const auto rowsOf = [&](uchar* bits) {
    QImage band(bits + qsizetype(top) * rowBytes, job.pixels.width(), bottom - top, rowBytes,
                QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(job.ratio);
    return band;
  };
  QImage band = rowsOf(job.bits);
  const double r = job.ratio;
  const QRectF logical(0, top / r, job.pixels.width() / r, (bottom - top) / r);
  // What the band records: its rows, or the parts of the areas that lie in them.
  std::vector<QRectF> clips;
  if (job.areas.empty()) clips.push_back(logical);
  for (const QRect& area : job.areas) {
    const QRect part = area & QRect(0, top, job.pixels.width(), bottom - top);
    if (!part.isEmpty())
      clips.emplace_back(part.x() / r, part.y() / r, part.width() / r, part.height() / r);
  }
  // Items [from, to) onto the rows, over the background first when asked (the areas cleared
  // first, as a fresh recording starts); false when cancelled.
  const auto paintItems = [&](QImage& rows, size_t from, size_t to, bool background) {
    QPainter canvas(&rows);
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    canvas.translate(0, -logical.top());
    for (const QRectF& clip : clips) {
      canvas.save();
      canvas.setClipRect(clip);
      if (background && !job.areas.empty()) {
        canvas.setCompositionMode(QPainter::CompositionMode_Clear);
        canvas.fillRect(clip, Qt::transparent);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      if (background && !job.background.isNull()) canvas.drawImage(QPointF(0, 0), job.background);
      for (size_t i = from; i < to; ++i) {
        if (job.cancelled.load(std::memory_order_relaxed)) {
          canvas.restore();  // the painter ends balanced
          return false;
        }
        if (touches(job.items[i].bound, clip)) drawItem(canvas, job.items[i]);
      }
      canvas.restore();
    }
    return true;
  };
  const size_t split = std::min(job.belowItem, job.items.size());
  if (!paintItems(band, 0, split, true)) return;
  if (job.belowBits) {
    // The painter has ended: its rows hold what lies below.
    std::memcpy(job.belowBits + qsizetype(top) * rowBytes, job.bits + qsizetype(top) * rowBytes,
                size_t(bottom - top) * size_t(rowBytes));
  }
  if (split < job.items.size() && !paintItems(band, split, job.items.size(), false)) return;
  if (job.aloneBits) {
    QImage alone = rowsOf(job.aloneBits);
    paintItems(alone, split, std::min(job.liftedEnd, job.items.size()), false);
  }
}

void startBands(const std::shared_ptr<Job>& job);

// Paths and bounds, in chunks of strokes; the last chunk to finish starts the bands.
// The background layer as the calling thread records it, here from a copy of the drawable.
void recordBackground(Job& job) {
  FSimpleDrawLayer layer(job.backgroundSize.width(), job.backgroundSize.height(), job.ratio);
  QPainter* canvas = layer.beginRecord();
  job.backgroundDrawable->draw(*canvas, QSizeF(layer.width(), layer.height()));
  layer.endRecord();
  if (layer.picture()) job.background = *layer.picture();
}

void startPaths(const std::shared_ptr<Job>& job) {
  const int n = int(job->items.size());
  job->chunks = std::clamp(n / 64, 1, 256);
  const bool background = job->backgroundDrawable != nullptr;
  job->stats.pathCpuMs.assign(size_t(job->chunks), 0.0);
  // One task per worker, each taking the next chunk: handing the pool a task per chunk costs
  // the calling thread tens of microseconds each.
  const int tasks = std::clamp(job->pool->maxThreadCount(), 1, job->chunks);
  job->left.store(tasks + (background ? 1 : 0));
  auto next = std::make_shared<std::atomic<int>>(0);
  const auto paths = [job, n, next] {
    for (int c = next->fetch_add(1); c < job->chunks; c = next->fetch_add(1)) {
      const double cpu = threadCpuMs(*job);
      if (!job->cancelled.load()) {
        for (int i = c; i < n; i += job->chunks) {
          auto& stroke = job->items[i].stroke;
          if (!stroke) continue;
          static const std::vector<PenPoint> kNone;
          FGraphicTrace::buildPathOf(*stroke->pen, stroke->points ? *stroke->points : kNone);
          stroke->points.reset();
          job->items[i].bound = strokeBound(*stroke);
          job->items[i].pathBound = stroke->pen->path.boundingRect();
        }
      }
      job->stats.pathCpuMs[size_t(c)] = threadCpuMs(*job) - cpu;
    }
    if (job->left.fetch_sub(1) == 1) startBands(job);
  };
  // The calling thread hands the pool one task, which starts the others: starting each wakes or
  // creates a thread, whose stack waits for the address space while other threads map and
  // unmap memory, and a woken worker may take the caller's core.
  ++job->stats.startedByCaller;
  job->pool->start([job, tasks, background, paths] {
    if (background) {
      job->pool->start([job] {
        const double cpu = threadCpuMs(*job);
        if (!job->cancelled.load()) recordBackground(*job);
        job->stats.backgroundCpuMs = threadCpuMs(*job) - cpu;
        if (job->left.fetch_sub(1) == 1) startBands(job);
      });
    }
    for (int t = 1; t < tasks; ++t) job->pool->start(paths);
    paths();
  });
}

void startBands(const std::shared_ptr<Job>& job) {
  if (job->cancelled.load()) return;
  // Allocated here, on a worker: touching a whole picture's pages costs the UI thread a frame.
  const bool overBase = !job->areas.empty() && job->base.size() == job->pixels;
  if (overBase) {
    job->image = job->base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    job->image.setDevicePixelRatio(1);
  } else {
    job->image = QImage(job->pixels, QImage::Format_ARGB32_Premultiplied);
    job->image.fill(Qt::transparent);
  }
  job->bits = job->image.bits();  // detached before any band writes
  job->base = QImage();
  if (job->belowItem != FTiledRecorder::kNoBelow) {
    // Outside the areas, below is what the base shows; the bands copy their rows over it.
    job->below =
        overBase ? job->image.copy() : QImage(job->pixels, QImage::Format_ARGB32_Premultiplied);
    job->belowBits = job->below.bits();
    job->alone = QImage(job->pixels, QImage::Format_ARGB32_Premultiplied);
    job->alone.fill(Qt::transparent);
    job->aloneBits = job->alone.bits();
  }
  job->edges = balancedEdges(*job);
  job->stats.bandCpuMs.assign(size_t(job->bands), 0.0);
  // The bands and the index; whichever ends last hands the picture over.
  const auto finishOne = [](const std::shared_ptr<Job>& job) {
    if (job->left.fetch_sub(1) != 1 || job->cancelled.load()) return;
    releasePaths(*job);
    if (job->done) job->done();
  };
  job->left.store(job->bands + 1);
  job->pool->start([job, finishOne] {
    const double cpu = threadCpuMs(*job);
    if (!job->cancelled.load()) fileIndex(*job);
    job->stats.indexCpuMs = threadCpuMs(*job) - cpu;
    finishOne(job);
  });
  for (int b = 0; b < job->bands; ++b) {
    job->pool->start([job, b, finishOne] {
      const double cpu = threadCpuMs(*job);
      if (!job->cancelled.load()) paintBand(*job, b);
      job->stats.bandCpuMs[size_t(b)] = threadCpuMs(*job) - cpu;
      finishOne(job);
    });
  }
}

}  // namespace

int FTiledRecorder::bandCount(const QThreadPool* pool, int height) {
  const int threads = pool ? std::max(1, pool->maxThreadCount()) : 1;
  return std::clamp(threads, 1, std::max(1, height / 16));
}

namespace {

void copyGraphic(Job& job, const FGraphicPtr& g) {
  if (!g->shown) return;
  Item item;
  item.key = g.get();
  item.graphic = g;
  if (auto* trace = dynamic_cast<FGraphicTrace*>(g.get())) {
    item.stroke = trace->renderCopy();
    if (!item.stroke) return;
  } else {
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    g->draw(p);
    p.end();
    item.picture = QByteArray(picture.data(), int(picture.size()));
    item.bound = FCacheRenderer::drawnBound(*g);
  }
  job.items.push_back(std::move(item));
  job.graphics.push_back(g);
}

// Copies the next count graphics of the drawing order; true once all is copied. Position i is
// the place before order[i].
bool copySlice(Job& job, size_t count) {
  const size_t total = job.order.size();
  const size_t end = count > total ? total + 1 : job.copied + count;
  for (; job.copied <= total; ++job.copied) {
    const size_t i = job.copied;
    if (i == end) return false;
    if (i == job.lift.from) job.belowItem = job.items.size();
    if (i == job.lift.to) job.liftedEnd = job.items.size();
    if (i < total) copyGraphic(job, job.order[i]);
  }
  job.order.clear();
  return true;
}

// The next slice in a later pass of the event loop, after the timers due by then; after the
// last one, another pass starts the workers (handing them their tasks takes a few ms).
void copyLater(const std::shared_ptr<Job>& job, size_t sliceSize) {
  runAfterDueTimers(QCoreApplication::instance(), [job, sliceSize] {
    if (job->cancelled.load()) return;
    if (!copySlice(*job, sliceSize)) return copyLater(job, sliceSize);
    runAfterDueTimers(QCoreApplication::instance(), [job] {
      if (!job->cancelled.load()) startPaths(job);
    });
  });
}

// A job over the whole picture, with what every kind of recording sets alike.
std::shared_ptr<Job> newJob(QSize pixels, double ratio, std::shared_ptr<FPageBgDrawable> drawable,
                            QSizeF backgroundSize, QThreadPool* pool, std::function<void()> done) {
  auto job = std::make_shared<Job>();
  job->backgroundDrawable = std::move(drawable);
  job->backgroundSize = backgroundSize;
  job->pool = pool ? pool : FCacheRenderer::recordingPool();
  job->pixels = pixels;
  job->ratio = ratio;
  job->done = std::move(done);
  return job;
}

}  // namespace

std::shared_ptr<FTiledRecorder::Job> FTiledRecorder::start(
    QSize pixels, double ratio, const QImage* background, const FGraphicManager& store,
    bool labelPass, QThreadPool* pool, std::function<void()> done,
    std::shared_ptr<FPageBgDrawable> drawable, QSizeF backgroundSize, Lift lift, size_t sliceSize) {
  auto job = newJob(pixels, ratio, std::move(drawable), backgroundSize, pool, std::move(done));
  if (background && !job->backgroundDrawable) job->background = *background;
  job->mainCount = store.mainList.size();
  job->order.reserve(job->mainCount + (labelPass ? store.nameLabelList.size() : 0));
  job->order.insert(job->order.end(), store.mainList.begin(), store.mainList.end());
  if (labelPass)
    job->order.insert(job->order.end(), store.nameLabelList.begin(), store.nameLabelList.end());
  // Labels have no place of their own among the lifted ones.
  job->lift = lift;
  if (job->lift.from > job->mainCount) job->lift.from = kNoBelow;
  if (job->lift.to > job->mainCount) job->lift.to = kNoBelow;
  job->items.reserve(job->order.size());
  job->graphics.reserve(job->order.size());
  job->bands = bandCount(job->pool, pixels.height());
  job->spanTop = 0;
  job->spanBottom = pixels.height();
  return startCopies(job, sliceSize);
}

std::shared_ptr<FTiledRecorder::Job> FTiledRecorder::startAreas(
    QImage base, double ratio, const QImage* background, std::vector<FGraphicPtr> order,
    size_t mainCount, std::vector<QRect> areas, QThreadPool* pool, std::function<void()> done,
    Lift lift, size_t sliceSize, int yieldBy) {
  auto job = std::make_shared<Job>();
  job->pool = pool ? pool : FCacheRenderer::recordingPool();
  // A few areas wait on the user: brief, and not to be starved by whatever else runs.
  job->yieldBy = yieldBy;
  job->pixels = base.size();
  job->ratio = ratio;
  job->base = std::move(base);
  if (background) job->background = *background;
  job->done = std::move(done);
  job->mainCount = std::min(mainCount, order.size());
  job->order = std::move(order);
  const QRect whole(QPoint(0, 0), job->pixels);
  QRect rows;
  for (const QRect& area : areas) {
    const QRect part = area & whole;
    if (part.isEmpty()) continue;
    job->areas.push_back(part);
    rows = rows.united(part);
  }
  if (job->areas.empty()) rows = QRect(0, 0, 1, 1) & whole;  // nothing to record
  job->spanTop = rows.top();
  job->spanBottom = rows.top() + rows.height();
  job->lift = lift;
  if (job->lift.from > job->mainCount) job->lift.from = kNoBelow;
  if (job->lift.to > job->mainCount) job->lift.to = kNoBelow;
  job->items.reserve(job->order.size());
  job->graphics.reserve(job->order.size());
  job->bands = bandCount(job->pool, job->spanBottom - job->spanTop);
  return startCopies(job, sliceSize);
}

std::shared_ptr<FTiledRecorder::Job> FTiledRecorder::startCopies(std::shared_ptr<Job> job,
                                                                 size_t sliceSize) {
  if (sliceSize == 0 || !QCoreApplication::instance()) sliceSize = size_t(-1);
  if (copySlice(*job, sliceSize))
    startPaths(job);
  else
    copyLater(job, sliceSize);
  return job;
}

std::shared_ptr<FTiledRecorder::Job> FTiledRecorder::startOver(
    QSize pixels, double ratio, QImage below, std::shared_ptr<FPageBgDrawable> drawable,
    QSizeF backgroundSize, std::vector<FGraphicPtr> graphics, FGraphicSpatialIndex index,
    QThreadPool* pool, std::function<void()> done, size_t sliceSize) {
  auto job = newJob(pixels, ratio, std::move(drawable), backgroundSize, pool, std::move(done));
  if (!job->backgroundDrawable) job->background = std::move(below);
  job->mainCount = graphics.size();
  job->order = std::move(graphics);
  job->index = std::move(index);
  job->items.reserve(job->order.size());
  job->graphics.reserve(job->order.size());
  job->bands = bandCount(job->pool, pixels.height());
  job->spanTop = 0;
  job->spanBottom = pixels.height();
  return startCopies(job, sliceSize);
}

void FTiledRecorder::cancel(Job& job) {
  job.cancelled.store(true);
  // The graphics are let go here: a worker may hold the job last.
  job.graphics.clear();
  job.order.clear();
}

QImage FTiledRecorder::takeImage(Job& job) {
  job.bits = nullptr;
  QImage image = std::move(job.image);
  image.setDevicePixelRatio(job.ratio);
  return image;
}

QImage FTiledRecorder::takeBackground(Job& job) {
  job.backgroundDrawable.reset();
  return std::move(job.background);
}

FTiledRecorder::Lifted FTiledRecorder::takeLifted(Job& job) {
  job.belowBits = nullptr;
  job.aloneBits = nullptr;
  Lifted lifted{std::move(job.below), std::move(job.alone)};
  for (QImage* image : {&lifted.below, &lifted.alone})
    if (!image->isNull()) image->setDevicePixelRatio(job.ratio);
  return lifted;
}

FGraphicSpatialIndex FTiledRecorder::takeIndex(Job& job) { return std::move(job.index); }

FTiledRecorder::Stats FTiledRecorder::stats(const Job& job) { return job.stats; }

FTiledRecorder::Bounds FTiledRecorder::takeBounds(Job& job) {
  Bounds bounds = takeBounds(job, 0, job.items.size());
  job.items.clear();
  job.graphics.clear();
  return bounds;
}

FTiledRecorder::Bounds FTiledRecorder::takeBounds(Job& job, size_t from, size_t count) {
  const size_t end = std::min(job.items.size(), from + std::min(count, job.items.size()));
  Bounds bounds;
  bounds.reserve(end > from ? end - from : 0);
  for (size_t i = from; i < end; ++i)
    bounds.push_back({std::move(job.graphics[i]), job.items[i].bound, job.items[i].pathBound});
  return bounds;
}

size_t FTiledRecorder::drawnCount(const Job& job) { return job.items.size(); }

FTiledRecorder::Bounds FTiledRecorder::record(QPainter& out, QSize pixels, double ratio,
                                              const QImage* background,
                                              const FGraphicManager& store, bool labelPass,
                                              QThreadPool* pool, Lift lift, Lifted* lifted) {
  QSemaphore finished;
  const auto job = start(
      pixels, ratio, background, store, labelPass, pool, [&finished] { finished.release(); },
      nullptr, QSizeF(), lifted ? lift : Lift{});
  finished.acquire();
  if (lifted) *lifted = takeLifted(*job);
  QImage image = takeImage(*job);
  image.setDevicePixelRatio(1);
  out.save();
  out.resetTransform();
  out.setClipping(false);
  out.setCompositionMode(QPainter::CompositionMode_Source);
  out.drawImage(QPoint(0, 0), image);
  out.restore();
  Bounds bounds = takeBounds(*job);
  // Nothing changed meanwhile: each stroke's path is the one the worker drew.
  for (const auto& d : bounds)
    if (d.pathBound) static_cast<FGraphicTrace*>(d.graphic.get())->adoptDrawnPath(*d.pathBound);
  return bounds;
}
