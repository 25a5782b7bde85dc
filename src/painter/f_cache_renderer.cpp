#include "painter/f_cache_renderer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPicture>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_shape.h"
#include "graphic/f_graphic_trace.h"
#include "model/math_utils.h"
#include "painter/f_simple_draw_layer.h"
#include "painter/f_tiled_recorder.h"
#include "utils/after_due_timers.h"
#include "utils/freed_memory.h"

namespace {

bool overlaps(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

bool nearWhole(double v) { return std::abs(v - std::round(v)) < 1e-9; }

// Clears the clipped area to transparent, as a fresh recording starts.
void clearClip(QPainter& canvas, const QRectF& clip) {
  canvas.setCompositionMode(QPainter::CompositionMode_Clear);
  canvas.fillRect(clip, Qt::transparent);
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

namespace {

QThreadPool& recordingPoolInstance() {
  static QThreadPool pool;
  return pool;
}

QThreadPool& areaPoolInstance() {
  static QThreadPool pool;
  return pool;
}

QThreadPool& standInPoolInstance() {
  static QThreadPool pool;
  return pool;
}

QThreadPool& stepPoolInstance() {
  static QThreadPool pool;
  static const bool sized = [] {
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    return true;
  }();
  (void)sized;
  return pool;
}

// Parts recorded while a history is replayed leave the cores its parse and the UI thread need.
QThreadPool& partPoolInstance() {
  static QThreadPool pool;
  static const bool sized = [] {
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2 - 1));
    return true;
  }();
  (void)sized;
  return pool;
}

// Workers paint with the application's fonts and image handlers: none may still run once the
// application object is gone, however the program ends.
void waitForRecordingWorkers() {
  recordingPoolInstance().waitForDone();
  partPoolInstance().waitForDone();
  areaPoolInstance().waitForDone();
  standInPoolInstance().waitForDone();
  stepPoolInstance().waitForDone();
}

void drainWorkersAtExit() {
  static const bool drained = [] {
    qAddPostRoutine(waitForRecordingWorkers);
    return true;
  }();
  (void)drained;
}

}  // namespace

QThreadPool* FCacheRenderer::recordingPool() {
  drainWorkersAtExit();
  return &recordingPoolInstance();
}

QThreadPool* FCacheRenderer::areaPool() {
  drainWorkersAtExit();
  return &areaPoolInstance();
}

QThreadPool* FCacheRenderer::standInPool() {
  drainWorkersAtExit();
  return &standInPoolInstance();
}

QThreadPool* FCacheRenderer::stepPool() {
  drainWorkersAtExit();
  return &stepPoolInstance();
}

FCacheRenderer::FCacheRenderer() : alive_(std::make_shared<FCacheRenderer*>(this)) {}

FCacheRenderer::~FCacheRenderer() {
  cancelRebuild();
  if (prerecord_ && prerecord_->job) FTiledRecorder::cancel(*prerecord_->job);
}

void FCacheRenderer::whenRecorded(std::function<void()> done) {
  if (!rebuild_) return done();
  whenRecorded_.push_back(std::move(done));
}

void FCacheRenderer::runWhenRecorded() {
  // A callback may start another rebuild and wait for that one in turn.
  const auto waiting = std::move(whenRecorded_);
  whenRecorded_.clear();
  for (const auto& done : waiting) done();
}

size_t FCacheRenderer::costOf(const FGraphic& g) {
  const auto* trace = dynamic_cast<const FGraphicTrace*>(&g);
  return trace ? trace->points.size() : kCostPerGraphic;
}

size_t FCacheRenderer::recordingCost(const FGraphicManager* store, size_t limit) {
  if (!store) return 0;
  size_t cost = store->nameLabelList.size() * kCostPerGraphic;
  for (const auto& g : store->mainList) {
    if (cost >= limit) return cost;
    cost += costOf(*g);
  }
  return cost;
}

void FCacheRenderer::drawAllAsync(FSimpleDrawLayer& target, FSimpleDrawLayer* background,
                                  const FGraphicManager* store, bool labelPass,
                                  std::function<void()> ready,
                                  std::shared_ptr<FPageBgDrawable> backgroundDrawable) {
  cancelRebuild();
  keptBelow_.reset();
  ++wholeRecordings_;
  auto r = std::make_unique<Rebuild>();
  r->id = nextRebuildId_++;
  r->target = &target;
  r->background = background;
  r->paintsBackground = background && backgroundDrawable;
  r->store = store;
  r->ready = std::move(ready);
  static const FGraphicManager kEmpty(nullptr);
  const QImage* bg = background && background->picture() && !r->paintsBackground
                         ? &*background->picture()
                         : nullptr;
  if (!r->paintsBackground) backgroundDrawable.reset();
  const QSizeF backgroundSize =
      background ? QSizeF(background->width(), background->height()) : QSizeF();
  // The finished job is picked up on the thread of the application object (this one).
  std::weak_ptr<FCacheRenderer*> alive = alive_;
  const quint64 id = r->id;
  const QSize pixels = target.pixelSize();
  const FTiledRecorder::Lift lift = store ? raisedLift(*store) : FTiledRecorder::Lift{};
  if (prerecord_ && prerecord_->key == store) {
    if (prerecordAdoptable(target, store, r->paintsBackground, labelPass, lift)) {
      // The parts recorded so far stand; only what came after them is recorded.
      r->prerecorded = true;
      r->labelPass = labelPass;
      r->backgroundDrawable = std::move(backgroundDrawable);
      prerecord_->adoptedBy = r->id;
      rebuild_ = std::move(r);
      continuePrerecord();
      return;
    }
    dropPrerecord();
  }
  r->job = FTiledRecorder::start(
      pixels, target.devicePixelRatio(), bg, store ? *store : kEmpty, labelPass, pool_,
      [alive, id] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, id] {
              if (const auto self = alive.lock()) (*self)->finishRebuild(id);
            },
            Qt::QueuedConnection);
      },
      std::move(backgroundDrawable), backgroundSize, lift, copySlice_);
  if (lift.from != kNoBelow) r->kept = keptOf(*store, lift);
  rebuild_ = std::move(r);
}

void FCacheRenderer::cancelRebuild() {
  if (!rebuild_) return;
  if (rebuild_->job) FTiledRecorder::cancel(*rebuild_->job);
  // The parts stay for a later rebuild of the page.
  if (prerecord_ && prerecord_->adoptedBy == rebuild_->id) prerecord_->adoptedBy = 0;
  rebuild_.reset();
}

void FCacheRenderer::queueFinish(quint64 id) {
  std::weak_ptr<FCacheRenderer*> alive = alive_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [alive, id] {
        if (const auto self = alive.lock()) (*self)->finishRebuild(id);
      },
      Qt::QueuedConnection);
}

void FCacheRenderer::prerecord(const std::shared_ptr<FGraphicManager>& store, QSize pixels,
                               double ratio, const std::shared_ptr<FPageBgDrawable>& background,
                               QSizeF backgroundSize, const void* backgroundKey) {
  if (!store || pixels.isEmpty()) return;
  // A page that changed otherwise than by appends is not recorded in parts again.
  if (prerecords(store.get()) && prerecord_->broken) return;
  if (prerecord_ && !prerecordFits(store.get(), pixels, ratio, backgroundKey)) {
    // Another page, size or background: what was recorded does not serve.
    if (prerecord_->adoptedBy) return;
    dropPrerecord();
  }
  if (!prerecord_) {
    if (!background) return;
    auto p = std::make_unique<Prerecord>();
    p->id = nextRebuildId_++;
    p->store = store;
    p->key = store.get();
    p->pixels = pixels;
    p->ratio = ratio;
    p->backgroundDrawable = background;
    p->backgroundSize = backgroundSize;
    p->backgroundKey = backgroundKey;
    prerecord_ = std::move(p);
  }
  continuePrerecord();
}

bool FCacheRenderer::prerecords(const FGraphicManager* store) const {
  return prerecord_ && store && prerecord_->key == store;
}

bool FCacheRenderer::prerecordFits(const FGraphicManager* store, QSize pixels, double ratio,
                                   const void* backgroundKey) const {
  return prerecords(store) && !prerecord_->broken && prerecord_->pixels == pixels &&
         prerecord_->ratio == ratio && prerecord_->backgroundKey == backgroundKey;
}

size_t FCacheRenderer::prerecordedCount() const { return prerecord_ ? prerecord_->recorded : 0; }

void FCacheRenderer::dropPrerecord() {
  if (!prerecord_) return;
  if (prerecord_->job) FTiledRecorder::cancel(*prerecord_->job);
  const quint64 waiting = prerecord_->adoptedBy;
  // Here: it may hold the last reference to a graphic of a page gone meanwhile.
  prerecord_.reset();
  // A rebuild that waited for it records the whole page.
  if (rebuild_ && rebuild_->id == waiting && rebuild_->prerecorded) {
    const std::unique_ptr<Rebuild> r = std::move(rebuild_);
    drawAllAsync(*r->target, r->background, r->store, r->labelPass, std::move(r->ready),
                 std::move(r->backgroundDrawable));
  }
}

bool FCacheRenderer::prerecordAdoptable(const FSimpleDrawLayer& target,
                                        const FGraphicManager* store, bool paintsBackground,
                                        bool labelPass, FTiledRecorder::Lift lift) const {
  const Prerecord& p = *prerecord_;
  if (p.broken || p.store.expired() || !store || !paintsBackground || p.order.empty()) return false;
  if (target.pixelSize() != p.pixels || target.devicePixelRatio() != p.ratio) return false;
  if (lift.from != kNoBelow || (labelPass && !store->nameLabelList.empty())) return false;
  // The parts hold the first graphics of the drawing order as they are now.
  const auto& list = store->mainList;
  if (list.size() < p.order.size()) return false;
  for (size_t i = 0; i < p.order.size(); ++i)
    if (list[i] != p.order[i]) return false;
  return true;
}

void FCacheRenderer::continuePrerecord() {
  if (!prerecord_) return;
  Prerecord& p = *prerecord_;
  if (p.job) return;  // its end comes back here
  const auto store = p.store.lock();
  const auto& list = store ? store->mainList : std::vector<FGraphicPtr>();
  const bool intact = store && !p.broken && list.size() >= p.order.size() &&
                      (p.order.empty() || list[p.order.size() - 1] == p.order.back());
  if (!intact) {
    p.broken = true;
    p.trimsWait.reset();
    if (p.adoptedBy) dropPrerecord();
    return;
  }
  const size_t from = p.order.size();
  if (list.size() == from) {
    if (p.adoptedBy) queueFinish(p.adoptedBy);
    return;
  }
  if (!p.adoptedBy && list.size() - from < kPrerecordPart) return;
  for (size_t i = from; i < list.size(); ++i) {
    // Labels are drawn again over everything: not an append to the picture.
    if (list[i]->layerKind == FGraphic::kLayerNameLabel) {
      p.broken = true;
      p.trimsWait.reset();
      if (p.adoptedBy) dropPrerecord();
      return;
    }
  }
  const size_t to = std::min(list.size(), from + kPrerecordPartMost);
  std::vector<FGraphicPtr> part(list.begin() + std::ptrdiff_t(from),
                                list.begin() + std::ptrdiff_t(to));
  p.order.insert(p.order.end(), part.begin(), part.end());
  p.jobPaintsBackground = p.backgroundDrawable != nullptr;
  std::weak_ptr<FCacheRenderer*> alive = alive_;
  const quint64 id = p.id;
  drainWorkersAtExit();
  p.job = FTiledRecorder::startOver(
      p.pixels, p.ratio, p.picture, std::move(p.backgroundDrawable), p.backgroundSize,
      std::move(part), std::move(p.index), p.adoptedBy || !pool_ ? pool_ : &partPoolInstance(),
      [alive, id] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, id] {
              if (const auto self = alive.lock()) (*self)->prerecordPartDone(id);
            },
            Qt::QueuedConnection);
      },
      // A few at a time: the replay shares the thread.
      std::min(copySlice_, kPrerecordPart));
}

void FCacheRenderer::prerecordPartDone(quint64 id) {
  if (!prerecord_ || prerecord_->id != id || !prerecord_->job) return;
  Prerecord& p = *prerecord_;
  const std::shared_ptr<FTiledRecorder::Job> job = std::move(p.job);
  p.job.reset();
  p.picture = FTiledRecorder::takeImage(*job);
  if (p.jobPaintsBackground) p.background = FTiledRecorder::takeBackground(*job);
  p.index = FTiledRecorder::takeIndex(*job);
  // The strokes keep the bounds of the paths the workers drew, part by part: the page shows
  // later without a moment per stroke. Only what changed since its copy builds its own.
  std::unordered_set<const FGraphic*> changed;
  if (rebuild_ && rebuild_->id == p.adoptedBy)
    for (const auto& g : rebuild_->changed) changed.insert(g.get());
  for (const auto& d : FTiledRecorder::takeBounds(*job))
    if (d.pathBound && !changed.count(d.graphic.get()))
      static_cast<FGraphicTrace*>(d.graphic.get())->adoptDrawnPath(*d.pathBound);
  p.recorded = p.order.size();
  // The part's copies and the paths drawn for it are let go: back to the system once the page is
  // in, or every worker's share of them stays resident.
  returnFreedMemorySoon();
  continuePrerecord();
}

bool FCacheRenderer::deferred(const FGraphicManager* store,
                              const std::vector<FGraphicPtr>& graphics, const QRectF& area) {
  if (!rebuild_) return false;
  // Another page's changes do not belong in the page being recorded.
  if (store && store != rebuild_->store) return true;
  for (const auto& g : graphics)
    if (g) rebuild_->changed.push_back(g);
  rebuild_->area = MathUtils::uniteAreas(rebuild_->area, area);
  return true;
}

void FCacheRenderer::finishRebuild(quint64 id) {
  if (!rebuild_ || rebuild_->id != id) return;  // superseded
  if (!rebuild_->areasOnly && rebuild_->job && !adoptDrawnPaths(*rebuild_)) {
    // The rest in a later pass; changes meanwhile are kept for the new picture as before.
    std::weak_ptr<FCacheRenderer*> alive = alive_;
    runAfterDueTimers(QCoreApplication::instance(), [alive, id] {
      if (const auto self = alive.lock()) (*self)->finishRebuild(id);
    });
    return;
  }
  const std::unique_ptr<Rebuild> r = std::move(rebuild_);
  if (r->areasOnly) {
    lastStats_ = FTiledRecorder::stats(*r->job);
    return finishAreas(*r);
  }
  QImage picture, backgroundPicture;
  FTiledRecorder::Lifted lifted;
  // The old index and pictures kept for undo go on a worker: freeing a large page's records
  // costs the UI thread a frame.
  std::shared_ptr<FGraphicSpatialIndex> old;
  if (r->job) {
    lastStats_ = FTiledRecorder::stats(*r->job);
    old = std::make_shared<FGraphicSpatialIndex>(FTiledRecorder::takeIndex(*r->job));
    picture = FTiledRecorder::takeImage(*r->job);
    if (r->paintsBackground) backgroundPicture = FTiledRecorder::takeBackground(*r->job);
    if (r->kept) lifted = FTiledRecorder::takeLifted(*r->job);
  } else {
    const std::unique_ptr<Prerecord> p = std::move(prerecord_);
    ++prerecordsTakenUp_;
    old = std::make_shared<FGraphicSpatialIndex>(std::move(p->index));
    picture = std::move(p->picture);
    backgroundPicture = std::move(p->background);
  }
  std::swap(*old, index_);
  takenOut_.clear();
  snapshotBytes_ = 0;
  keptLabels_.clear();
  drawnLabels_.clear();
  if (r->store) noteDrawnLabels(r->store->nameLabelList);
  // The job's record of every graphic goes with it, and so do the pictures kept for undo.
  (pool_ ? pool_ : recordingPool())
      ->start([old, job = std::move(r->job), shots = std::move(snapshots_)]() mutable {
        old.reset();
        job.reset();
        shots.clear();
      });
  snapshots_.clear();
  FSimpleDrawLayer& cache = *r->target;
  cache.setPicture(std::move(picture));
  if (r->paintsBackground) r->background->setPicture(std::move(backgroundPicture));
  if (r->kept) keepBelow(r->background, std::move(*r->kept), std::move(lifted));
  // Hidden graphics are filed too, so that showing one again finds its place.
  if (r->store)
    for (const auto& g : r->store->mainList)
      if (!index_.contains(g.get())) indexGraphic(g);
  layer_ = &cache;
  store_ = r->store;
  layerPixels_ = cache.picture()->size();
  markDirty(cache, QRect(QPoint(0, 0), layerPixels_));
  recordDeferred(*r);
  if (r->ready) r->ready();
  if (!rebuild_) runWhenRecorded();
}

bool FCacheRenderer::adoptDrawnPaths(Rebuild& r) {
  for (; r.changedSeen < r.changed.size(); ++r.changedSeen)
    r.changedSet.insert(r.changed[r.changedSeen].get());
  const FTiledRecorder::Bounds slice = FTiledRecorder::takeBounds(*r.job, r.adopted, copySlice_);
  for (const auto& d : slice) {
    // Unchanged since the copy: its path is the one the worker drew. One changed later takes
    // care of its own path.
    if (d.pathBound && !r.changedSet.count(d.graphic.get()))
      static_cast<FGraphicTrace*>(d.graphic.get())->adoptDrawnPath(*d.pathBound);
  }
  r.adopted += slice.size();
  return r.adopted >= FTiledRecorder::drawnCount(*r.job);
}

size_t FCacheRenderer::changeCost(const std::vector<FGraphicPtr>& graphics, const QRectF& area,
                                  size_t limit) const {
  QRectF where = area;
  for (const auto& g : graphics) {
    if (!g) continue;
    if (const auto drawn = index_.boundOf(g.get())) where = MathUtils::uniteAreas(where, *drawn);
    where = MathUtils::uniteAreas(where, drawnBound(*g));
  }
  if (where.isEmpty()) return 0;
  size_t cost = 0;
  for (const auto& g : index_.query(where)) {
    if (!g->shown) continue;  // drawing one costs nothing
    cost += costOf(*g);
    if (cost > limit) return cost;
  }
  for (const auto& g : graphics)
    if (g && g->shown && !index_.contains(g.get())) {
      cost += costOf(*g);
    }
  return cost;
}

bool FCacheRenderer::recordDeferredOnWorkers(Rebuild& r) {
  // Only areas recordings: their ready shows a picture again, whichever one is in place.
  if (!r.areasOnly || !r.store || (r.changed.empty() && r.area.isEmpty()) ||
      changeCost(r.changed, r.area, kAsyncFromCost) <= kAsyncFromCost)
    return false;
  return restackOnWorkers(*r.target, r.readBackground, *r.store, r.changed, r.area, false, r.ready);
}

void FCacheRenderer::recordDeferred(Rebuild& r) {
  FSimpleDrawLayer& cache = *r.target;
  const FSimpleDrawLayer* background = r.areasOnly ? r.readBackground : r.background;
  // What changed while the workers painted: where it was drawn and where it is now.
  QRectF where = r.area;
  for (const auto& g : r.changed) {
    where = MathUtils::uniteAreas(where, indexedBound(g));
    indexGraphic(g);
    where = MathUtils::uniteAreas(where, indexedBound(g));
  }
  if (!where.isEmpty() && r.store) {
    // Graphics alone (a peer's stroke, a moved selection) leave the kept pictures of a raised
    // selection good unless they lie in them; a bare area may hold anything.
    if (r.area.isEmpty()) {
      recordArea(cache, background, *r.store, where, false);
      dropKeptBelowFor(r.changed);
    } else {
      drawArea(cache, background, *r.store, where);
    }
  }
}

bool FCacheRenderer::restackOnWorkers(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                      const FGraphicManager& store,
                                      const std::vector<FGraphicPtr>& graphics, const QRectF& area,
                                      bool keepRaised, std::function<void()> ready) {
  std::vector<QRect> areas{deviceRect(cache, area)};
  std::vector<FGraphicPtr> moved;
  if (rebuild_) {
    if (!rebuild_->areasOnly || rebuild_->store != &store || rebuild_->target != &cache)
      return false;
    // Started again over what the running one records and what changed since: the picture it
    // would replace is still the one shown.
    areas.insert(areas.end(), rebuild_->cover.begin(), rebuild_->cover.end());
    areas.push_back(deviceRect(cache, rebuild_->area));
    moved = rebuild_->moved;
    moved.insert(moved.end(), rebuild_->changed.begin(), rebuild_->changed.end());
    cancelRebuild();
  } else if (!describes(cache, &store)) {
    return false;
  }
  for (const auto& g : graphics)
    if (g) moved.push_back(g);
  for (const auto& g : moved) {
    areas.push_back(deviceRect(cache, indexedBound(g)));  // where it was drawn
    areas.push_back(deviceRect(cache, drawnBound(*g)));   // where it is now
    g->releaseDrawingData();
  }
  // A graphic the picture does not hold yet is drawn wherever it lies. Whether each is filed is
  // asked once: a lookup per graphic of a large page is most of what this costs the UI thread.
  const auto& list = store.mainList;
  std::vector<char> filed(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    filed[i] = index_.contains(list[i].get());
    if (!filed[i] && list[i]->shown) areas.push_back(deviceRect(cache, drawnBound(*list[i])));
  }
  for (const auto& g : store.nameLabelList)
    if (g->shown && !index_.contains(g.get())) areas.push_back(deviceRect(cache, drawnBound(*g)));
  const FTiledRecorder::Lift lift = keepRaised ? raisedLift(store) : FTiledRecorder::Lift{};
  // What lies below a raised selection has no labels: where they are is recorded too.
  if (lift.from != kNoBelow)
    for (const auto& label : store.nameLabelList)
      areas.push_back(deviceRect(cache, indexedBound(label)));
  std::vector<QRect> cover = disjointCover(std::move(areas));
  std::vector<QRectF> logical;
  std::unordered_set<const FGraphic*> found;
  for (const QRect& device : cover) {
    logical.push_back(logicalRect(cache, device));
    for (const auto& g : index_.query(logical.back())) found.insert(g.get());
  }
  // As an area recording finds them: filed there, or not drawn in the picture yet.
  const auto inArea = [&](const FGraphicPtr& g, bool isFiled) {
    if (found.count(g.get())) return true;
    if (isFiled) return false;
    const QRectF b = drawnBound(*g);
    return std::any_of(logical.begin(), logical.end(),
                       [&](const QRectF& l) { return overlaps(b, l); });
  };
  std::vector<FGraphicPtr> order;
  FTiledRecorder::Lift part;
  size_t cost = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == lift.from) part.from = order.size();
    if (i == lift.to) part.to = order.size();
    if (i == list.size() || !inArea(list[i], filed[i])) continue;
    cost += costOf(*list[i]);
    order.push_back(list[i]);
  }
  const size_t mainCount = order.size();
  for (const auto& label : store.nameLabelList)
    if (inArea(label, index_.contains(label.get()))) order.push_back(label);
  // Counted only as far as the comparison needs: the whole page is a walk over every graphic.
  if (recordingCost(&store, 2 * cost) < 2 * cost) return false;
  ++wholeRecordings_;
  keptBelow_.reset();
  auto r = std::make_unique<Rebuild>();
  r->id = nextRebuildId_++;
  r->target = &cache;
  r->readBackground = background;
  r->store = &store;
  r->ready = std::move(ready);
  r->areasOnly = true;
  r->cover = cover;
  r->moved = std::move(moved);
  r->baseKey = cache.picture()->cacheKey();
  if (lift.from != kNoBelow) r->kept = keptOf(store, lift);
  std::weak_ptr<FCacheRenderer*> alive = alive_;
  const quint64 id = r->id;
  const QImage* bg = background && background->picture() ? &*background->picture() : nullptr;
  r->job = FTiledRecorder::startAreas(
      *cache.picture(), cache.devicePixelRatio(), bg, std::move(order), mainCount, std::move(cover),
      areaPool_ ? areaPool_ : pool_,
      [alive, id] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, id] {
              if (const auto self = alive.lock()) (*self)->finishRebuild(id);
            },
            Qt::QueuedConnection);
      },
      part.from == kNoBelow || part.to == kNoBelow ? FTiledRecorder::Lift{} : part,
      std::min(copySlice_, kAreaCopySlice));
  rebuild_ = std::move(r);
  return true;
}

void FCacheRenderer::finishAreas(Rebuild& r) {
  FSimpleDrawLayer& cache = *r.target;
  // Something drew over the picture meanwhile (a resize cleared it): the whole page follows.
  if (!cache.picture() || cache.picture()->cacheKey() != r.baseKey || !describes(cache, r.store)) {
    qDebug().noquote() << "cache: picture changed while its areas were recorded";
    reset();
    if (r.ready) r.ready();
    if (!rebuild_) runWhenRecorded();
    return;
  }
  cache.setPicture(FTiledRecorder::takeImage(*r.job));
  takenOut_.clear();
  if (r.kept) keepBelow(r.readBackground, std::move(*r.kept), FTiledRecorder::takeLifted(*r.job));
  std::vector<FGraphicPtr> drawn;
  for (auto& d : FTiledRecorder::takeBounds(*r.job)) {
    if (!d.graphic) continue;
    index_.insert(d.graphic, d.bound);
    drawn.push_back(std::move(d.graphic));
  }
  for (const auto& g : r.moved) {
    if (!g || g->shown) continue;
    index_.insert(g, drawnBound(*g));
    g->releaseDrawingData();
  }
  noteDrawnLabels(drawn);
  if (r.store) noteDrawnLabels(r.store->nameLabelList);
  for (const auto& g : r.moved)
    if (g && !g->shown) drawnLabels_.erase(g.get());
  layerPixels_ = cache.picture()->size();
  for (const QRect& device : r.cover) {
    dropKeptLabels(device);
    invalidateSnapshots(device);
    markDirty(cache, device);
  }
  // Much changed meanwhile (a recolour of the selection while it was raised): recorded on the
  // workers in turn, this picture shown until then.
  if (!recordDeferredOnWorkers(r)) recordDeferred(r);
  if (r.ready) r.ready();
  if (!rebuild_) runWhenRecorded();
}

QRectF FCacheRenderer::drawnBound(FGraphic& g) {
  const QRectF b = g.paintBound();
  if (!std::isfinite(b.left()) || !std::isfinite(b.top()) || !std::isfinite(b.right()) ||
      !std::isfinite(b.bottom()))
    return b;
  return b.normalized().adjusted(-kFringe, -kFringe, kFringe, kFringe);
}

QRectF FCacheRenderer::inWholePixels(const QRectF& area, double ratio) {
  const QRect device =
      QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio)
          .toAlignedRect();
  return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                device.height() / ratio);
}

bool FCacheRenderer::describes(const FSimpleDrawLayer& cache, const FGraphicManager* store) const {
  return store && store == store_ && &cache == layer_ && cache.picture() &&
         cache.picture()->size() == layerPixels_;
}

void FCacheRenderer::reset() {
  keptBelow_.reset();
  takenOut_.clear();
  index_.clear();
  snapshots_.clear();
  snapshotBytes_ = 0;
  keptLabels_.clear();
  drawnLabels_.clear();
  layer_ = nullptr;
  store_ = nullptr;
}

QRectF FCacheRenderer::takeDirtyArea() {
  const QRectF area = dirty_;
  dirty_ = QRectF();
  return area;
}

void FCacheRenderer::noteDrawnElsewhere(const QRectF& area) {
  // Someone else's write: ownKey_ stays, so that the pixels kept under the labels are dropped.
  dirty_ = MathUtils::uniteAreas(dirty_, area);
  // Pixels kept there no longer lie under their graphic as it is drawn now (a peer moved it):
  // blitted back, they would leave what it drew outside them.
  if (layer_) invalidateSnapshots(deviceRect(*layer_, area));
}

void FCacheRenderer::markDirty(const FSimpleDrawLayer& cache, const QRect& device) {
  dirty_ = MathUtils::uniteAreas(dirty_, logicalRect(cache, device));
  ownKey_ = cache.picture() ? cache.picture()->cacheKey() : 0;
}

void FCacheRenderer::checkOwnWrites(const FSimpleDrawLayer& cache) {
  if (keptLabels_.empty() && takenOut_.empty()) return;
  if (&cache == layer_ && cache.picture() && cache.picture()->cacheKey() == ownKey_) return;
  keptLabels_.clear();
  takenOut_.clear();
}

void FCacheRenderer::noteDrawnLabels(const std::vector<FGraphicPtr>& graphics) {
  for (const auto& g : graphics)
    if (g && g->shown && g->layerKind == FGraphic::kLayerNameLabel) drawnLabels_.insert(g.get());
}

std::optional<QPointF> FCacheRenderer::wholeShift(const Matrix4& from, const Matrix4& to,
                                                  double ratio) {
  const auto inverse = from.inverted();
  if (!inverse) return std::nullopt;
  const Matrix4 d = to * *inverse;
  const Matrix4 shift = Matrix4::translationValues(d.translationX(), d.translationY());
  for (int i = 0; i < 16; ++i) {
    if (i == 12 || i == 13) continue;
    if (std::abs(d[i] - shift[i]) > 1e-12) return std::nullopt;
  }
  if (!nearWhole(d.translationX() * ratio) || !nearWhole(d.translationY() * ratio))
    return std::nullopt;
  return QPointF(std::round(d.translationX() * ratio) / ratio,
                 std::round(d.translationY() * ratio) / ratio);
}

QRect FCacheRenderer::deviceRect(const FSimpleDrawLayer& cache, const QRectF& area) const {
  if (area.isEmpty() || !cache.picture()) return QRect();
  const double r = cache.devicePixelRatio();
  const QRect whole(QPoint(0, 0), cache.picture()->size());
  const double l = std::clamp(std::floor(area.left() * r), 0.0, double(whole.width()));
  const double t = std::clamp(std::floor(area.top() * r), 0.0, double(whole.height()));
  const double rr = std::clamp(std::ceil(area.right() * r), 0.0, double(whole.width()));
  const double b = std::clamp(std::ceil(area.bottom() * r), 0.0, double(whole.height()));
  if (!(rr > l) || !(b > t)) return QRect();
  return QRect(int(l), int(t), int(rr - l), int(b - t));
}

QRectF FCacheRenderer::logicalRect(const FSimpleDrawLayer& cache, const QRect& device) const {
  const double r = cache.devicePixelRatio();
  return QRectF(device.x() / r, device.y() / r, device.width() / r, device.height() / r);
}

void FCacheRenderer::indexGraphic(const FGraphicPtr& g) {
  // A shape rebuilds the outline behind its bound only when it is drawn: one just read from a
  // peer, or not drawn at this size yet, is drawn aside first, so that it is filed (and its area
  // recorded) where it will draw, not where it last drew.
  if (dynamic_cast<FGraphicShape*>(g.get())) {
    QPicture aside;
    QPainter p(&aside);
    g->onDraw(p);
  }
  index_.insert(g, drawnBound(*g));
  g->releaseDrawingData();
}

QRectF FCacheRenderer::indexedBound(const FGraphicPtr& g) {
  if (const auto b = index_.boundOf(g.get())) return *b;
  indexGraphic(g);
  return index_.boundOf(g.get()).value_or(QRectF());
}

void FCacheRenderer::drawAll(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                             const FGraphicManager* store, bool labelPass) {
  cancelRebuild();
  if (prerecords(store)) dropPrerecord();
  reset();
  ++wholeRecordings_;
  QPainter* canvas = cache.beginRecord(false);
  const QImage* recording = dynamic_cast<QImage*>(canvas->device());
  const bool tiled = pool_ && store && recording && store->mainList.size() >= kTiledFrom;
  if (tiled) {
    const QImage* bg = background && background->picture() ? &*background->picture() : nullptr;
    const FTiledRecorder::Lift lift = raisedLift(*store);
    std::optional<KeptBelow> kept;
    if (lift.from != kNoBelow) kept = keptOf(*store, lift);
    FTiledRecorder::Lifted lifted;
    const auto bounds = FTiledRecorder::record(*canvas, recording->size(), cache.devicePixelRatio(),
                                               bg, *store, labelPass, pool_, lift, &lifted);
    if (kept) keepBelow(background, std::move(*kept), std::move(lifted));
    for (const auto& d : bounds) index_.insert(d.graphic, d.bound);
    // Hidden graphics are filed too, so that showing one again finds its place.
    for (const auto& g : store->mainList)
      if (!index_.contains(g.get())) indexGraphic(g);
  } else {
    if (background) background->drawPicture(*canvas);
  }
  if (store && !tiled) {
    for (const auto& g : store->mainList) {
      g->draw(*canvas);
      indexGraphic(g);
    }
    if (labelPass)
      for (const auto& label : store->nameLabelList) label->draw(*canvas);
  }
  cache.endRecord();
  if (!cache.picture()) return runWhenRecorded();
  if (store) noteDrawnLabels(store->nameLabelList);
  layer_ = &cache;
  store_ = store;
  layerPixels_ = cache.picture()->size();
  markDirty(cache, QRect(QPoint(0, 0), layerPixels_));
  runWhenRecorded();
}

void FCacheRenderer::drawArea(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                              const FGraphicManager& store, const QRectF& area) {
  // Whatever changed there may lie below a raised selection.
  keptBelow_.reset();
  recordArea(cache, background, store, area, false);
}

std::vector<FGraphicPtr> FCacheRenderer::recordClip(QPainter& canvas, const QRectF& clip,
                                                    const FSimpleDrawLayer* background,
                                                    const FGraphicManager& store,
                                                    const std::unordered_set<const FGraphic*>& skip,
                                                    bool labels) {
  std::unordered_set<const FGraphic*> found;
  for (const auto& g : index_.query(clip)) found.insert(g.get());
  // A graphic that reached the page without being drawn here yet is filed on the way.
  const auto inArea = [&](const FGraphicPtr& g) {
    if (skip.count(g.get())) return false;
    if (found.count(g.get())) return true;
    if (index_.contains(g.get())) return false;
    indexGraphic(g);
    return overlaps(indexedBound(g), clip);
  };
  canvas.save();
  canvas.setClipRect(clip);
  clearClip(canvas, clip);
  if (background) background->drawPicture(canvas);
  std::vector<FGraphicPtr> drawn;
  for (const auto& g : store.mainList) {
    if (!inArea(g)) continue;
    g->draw(canvas);
    if (g->shown) forgetTakenOut(g);
    drawn.push_back(g);
  }
  if (labels)
    for (const auto& label : store.nameLabelList)
      if (inArea(label)) label->draw(canvas);
  canvas.restore();
  return drawn;
}

void FCacheRenderer::recordArea(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                const FGraphicManager& store, const QRectF& area,
                                bool keepSnapshots) {
  if (deferred(&store, {}, area)) return;
  if (!describes(cache, &store)) {
    drawAll(cache, background, &store);
    return;
  }
  const QRect device = deviceRect(cache, area);
  if (device.isEmpty()) return;
  checkOwnWrites(cache);
  QPainter* canvas = cache.beginRecord(true);
  const auto drawn = recordClip(*canvas, logicalRect(cache, device), background, store, {}, true);
  cache.endRecord();
  // What was drawn may have moved since it was filed.
  for (const auto& g : drawn) indexGraphic(g);
  noteDrawnLabels(drawn);
  noteDrawnLabels(store.nameLabelList);
  dropKeptLabels(device);
  if (keepSnapshots)
    recordIntoSnapshots(cache, background, store, device);
  else
    invalidateSnapshots(device);
  markDirty(cache, device);
}

bool FCacheRenderer::recordBelow(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                 const FGraphicManager& store, size_t from,
                                 FSimpleDrawLayer& target) {
  if (rebuild_) return false;
  return recordBelowOf(cache, background, store, from, target, size_t(-1));
}

bool FCacheRenderer::recordShownBelow(const FSimpleDrawLayer& cache,
                                      const FSimpleDrawLayer* background,
                                      const FGraphicManager& store, size_t from,
                                      FSimpleDrawLayer& target, size_t maxCost) {
  return recordBelowOf(cache, background, store, from, target, maxCost);
}

std::vector<QRect> FCacheRenderer::belowCover(const FSimpleDrawLayer& cache,
                                              const FGraphicManager& store, size_t from,
                                              std::unordered_set<const FGraphic*>& lifted) {
  std::vector<QRect> areas;
  for (size_t i = from; i < store.mainList.size(); ++i) {
    const FGraphicPtr& g = store.mainList[i];
    lifted.insert(g.get());
    const QRectF filed = indexedBound(g);
    const std::vector<QRectF> parts = g->drawnAreas();
    // Tighter parts only of what is drawn where it was filed.
    if (parts.empty() || drawnBound(*g) != filed) {
      areas.push_back(deviceRect(cache, filed));
      continue;
    }
    for (const QRectF& part : parts)
      areas.push_back(deviceRect(cache, part.adjusted(-kFringe, -kFringe, kFringe, kFringe)));
  }
  for (const auto& label : store.nameLabelList)
    areas.push_back(deviceRect(cache, indexedBound(label)));
  return disjointCover(std::move(areas));
}

std::shared_ptr<FTiledRecorder::Job> FCacheRenderer::startStandIn(
    const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background, const FGraphicManager& store,
    FTiledRecorder::Lift lift, bool below, QThreadPool* pool, std::function<void()> done) {
  const auto& list = store.mainList;
  if (!cache.picture() || !describes(cache, &store) || lift.from >= list.size()) return nullptr;
  const size_t to = std::min(lift.to, list.size());
  std::vector<QRect> cover;
  std::vector<FGraphicPtr> order;
  if (below) {
    std::unordered_set<const FGraphic*> lifted;
    cover = belowCover(cache, store, lift.from, lifted);
    std::vector<QRectF> logical;
    std::unordered_set<const FGraphic*> found;
    for (const QRect& device : cover) {
      logical.push_back(logicalRect(cache, device));
      for (const auto& g : index_.query(logical.back())) found.insert(g.get());
    }
    // As an area recording finds them: filed there, or not drawn in the picture yet.
    // Asked in the order that touches the graphic itself least: most of a large page is filed
    // elsewhere, and reading each graphic costs a cache miss.
    for (size_t i = 0; i < lift.from; ++i) {
      const FGraphicPtr& g = list[i];
      const bool isFound = found.count(g.get()) > 0;
      if (!isFound && index_.contains(g.get())) continue;
      if (!g->shown) continue;
      const bool in = isFound || std::any_of(logical.begin(), logical.end(), [&](const QRectF& l) {
                        return overlaps(drawnBound(*g), l);
                      });
      if (in) order.push_back(g);
    }
  } else {
    // Where the selection is drawn now.
    std::vector<QRect> areas;
    for (size_t i = lift.from; i < to; ++i)
      if (list[i]->shown) areas.push_back(deviceRect(cache, drawnBound(*list[i])));
    cover = disjointCover(std::move(areas));
  }
  const FTiledRecorder::Lift part{order.size(), order.size() + (to - lift.from)};
  order.insert(order.end(), list.begin() + static_cast<std::ptrdiff_t>(lift.from),
               list.begin() + static_cast<std::ptrdiff_t>(to));
  const size_t count = order.size();
  const QImage* bg = background && background->picture() ? &*background->picture() : nullptr;
  return FTiledRecorder::startAreas(*cache.picture(), cache.devicePixelRatio(), bg,
                                    std::move(order), count, std::move(cover), pool,
                                    std::move(done), part, std::min(copySlice_, kStandInCopySlice));
}

bool FCacheRenderer::recordBelowOf(const FSimpleDrawLayer& cache,
                                   const FSimpleDrawLayer* background, const FGraphicManager& store,
                                   size_t from, FSimpleDrawLayer& target, size_t maxCost) {
  if (!describes(cache, &store) || from > store.mainList.size()) return false;
  std::unordered_set<const FGraphic*> lifted;
  const std::vector<QRect> cover = belowCover(cache, store, from, lifted);
  // A graphic crossing several areas is drawn once in each: past the count of a whole
  // recording, that recording is the cheaper one.
  size_t draws = 0;
  size_t cost = 0;
  for (const QRect& area : cover) {
    for (const auto& g : index_.query(logicalRect(cache, area))) {
      ++draws;
      if (maxCost == size_t(-1)) continue;
      cost += costOf(*g);
      if (cost > maxCost) return false;
    }
  }
  if (draws > from + lifted.size()) return false;
  target.setPicture(*cache.picture());
  QPainter* canvas = target.beginRecord(true);
  for (const QRect& area : cover)
    recordClip(*canvas, logicalRect(cache, area), background, store, lifted, false);
  target.endRecord();
  return true;
}

FTiledRecorder::Lift FCacheRenderer::raisedLift(const FGraphicManager& store) {
  if (store.restorePositions.empty()) return {};
  const auto raised = [&](const FGraphicPtr& g) { return store.restorePositions.count(g) > 0; };
  const auto& order = store.mainList;
  const auto first = std::find_if(order.begin(), order.end(), raised);
  if (first == order.end()) return {};
  const auto end = std::find_if_not(first, order.end(), raised);
  return {static_cast<size_t>(first - order.begin()), static_cast<size_t>(end - order.begin())};
}

FCacheRenderer::KeptBelow FCacheRenderer::keptOf(const FGraphicManager& store,
                                                 FTiledRecorder::Lift lift) {
  const auto at = [&](size_t i) { return store.mainList.begin() + static_cast<std::ptrdiff_t>(i); };
  KeptBelow kept;
  kept.store = &store;
  kept.order.assign(store.mainList.begin(), at(lift.from));
  for (auto it = at(lift.from); it != at(lift.to); ++it)
    kept.lifted.matrices.emplace_back(*it, (*it)->transformMatrix.value_or(Matrix4::identity()));
  return kept;
}

void FCacheRenderer::keepBelow(const FSimpleDrawLayer* background, KeptBelow kept,
                               FTiledRecorder::Lifted pictures) {
  keptBelow_.reset();
  if (pictures.below.isNull() || pictures.alone.isNull()) return;
  kept.backgroundKey = background && background->picture() ? background->picture()->cacheKey() : 0;
  kept.picture = std::move(pictures.below);
  kept.lifted.picture = std::move(pictures.alone);
  keptBelow_ = std::move(kept);
}

void FCacheRenderer::dropKeptBelowFor(const std::vector<FGraphicPtr>& graphics) {
  if (!keptBelow_) return;
  const auto& order = keptBelow_->order;
  const auto& lifted = keptBelow_->lifted.matrices;
  for (const auto& g : graphics) {
    if (g && g->layerKind == FGraphic::kLayerNameLabel) continue;  // never in them
    if (!g || std::find(order.begin(), order.end(), g) != order.end() ||
        std::any_of(lifted.begin(), lifted.end(), [&](const auto& l) { return l.first == g; })) {
      keptBelow_.reset();
      return;
    }
  }
}

bool FCacheRenderer::takeKeptBelow(const FSimpleDrawLayer& cache,
                                   const FSimpleDrawLayer* background, const FGraphicManager& store,
                                   size_t from, FSimpleDrawLayer& target,
                                   FLiftedPicture& lifted) const {
  if (!keptBelow_ || keptBelow_->store != &store || !cache.picture()) return false;
  const KeptBelow& kept = *keptBelow_;
  const qint64 backgroundKey =
      background && background->picture() ? background->picture()->cacheKey() : 0;
  if (kept.picture.size() != cache.picture()->size() ||
      kept.picture.devicePixelRatio() != cache.devicePixelRatio() ||
      target.pixelSize() != kept.picture.size() || backgroundKey != kept.backgroundKey ||
      from != kept.order.size() || from > store.mainList.size() ||
      !std::equal(kept.order.begin(), kept.order.end(), store.mainList.begin()))
    return false;
  target.setPicture(kept.picture);
  lifted = kept.lifted;
  return true;
}

std::vector<QRect> FCacheRenderer::disjointCover(std::vector<QRect> areas) {
  // Overlapping areas become their bounding rectangle, so that nothing is recorded twice, while
  // areas far apart stay apart rather than making one that covers the page between them.
  std::erase_if(areas, [](const QRect& r) { return r.isEmpty(); });
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i)
      for (size_t j = i + 1; j < areas.size() && !merged; ++j) {
        if (!areas[i].intersects(areas[j])) continue;
        areas[i] = areas[i].united(areas[j]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  return areas;
}

void FCacheRenderer::refile(const std::vector<FGraphicPtr>& graphics) {
  for (const auto& g : graphics) {
    if (!g) continue;
    indexGraphic(g);
    forgetTakenOut(g);
  }
}

bool FCacheRenderer::forgetTakenOut(const FGraphicPtr& g) {
  const auto it = takenOut_.find(g.get());
  if (it == takenOut_.end()) return false;
  const bool same = it->second.lock() == g;
  takenOut_.erase(it);
  return same;
}

void FCacheRenderer::recordIntoSnapshots(const FSimpleDrawLayer& cache,
                                         const FSimpleDrawLayer* background,
                                         const FGraphicManager& store, const QRect& device,
                                         const KeptLabel* leaving) {
  // Each one shows the page without its graphic and those appended after it.
  std::unordered_set<const FGraphic*> later;
  for (auto it = snapshots_.rbegin(); it != snapshots_.rend(); ++it) {
    later.insert(it->key);
    const QRect part = it->device.intersected(device);
    if (part.isEmpty()) continue;
    if (leaving && (it->key == leaving->owner || restoreUnderLabel(*it, *leaving, part))) continue;
    if (leaving) forgetUnderLabel(*it, leaving->key);
    drewIntoSnapshot(cache, *it, part, store.nameLabelList);
    QPainter canvas(&it->pixels);
    onSnapshot(canvas, cache, it->device);
    recordClip(canvas, logicalRect(cache, part), background, store, later, true);
    ++snapshotAreasRecorded_;
  }
}

bool FCacheRenderer::restoreUnderLabel(Snapshot& shot, const KeptLabel& leaving,
                                       const QRect& part) {
  const auto label = leaving.label.lock();
  const auto under = std::find_if(shot.underLabels.begin(), shot.underLabels.end(),
                                  [&](const UnderLabel& u) { return u.label.lock() == label; });
  if (!label || under == shot.underLabels.end() || under->pixels.isNull() ||
      !under->device.contains(part))
    return false;
  const UnderLabel taken = std::move(*under);
  shot.underLabels.erase(under);
  forgetPixelsUnderLabels(shot, taken.device);
  QPainter canvas(&shot.pixels);
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.drawImage(taken.device.topLeft() - shot.device.topLeft(), taken.pixels);
  return true;
}

void FCacheRenderer::drewIntoSnapshot(const FSimpleDrawLayer& cache, Snapshot& shot,
                                      const QRect& device, const std::vector<FGraphicPtr>& labels,
                                      const FGraphic* drawn) {
  forgetPixelsUnderLabels(shot, device, drawn);
  for (const auto& label : labels) {
    if (!label || !label->shown || !deviceRect(cache, indexedBound(label)).intersects(device))
      continue;
    const auto held = std::find_if(shot.underLabels.begin(), shot.underLabels.end(),
                                   [&](const UnderLabel& u) { return u.key == label.get(); });
    if (held == shot.underLabels.end())
      shot.underLabels.push_back({label.get(), label, shot.device, QImage()});
  }
}

void FCacheRenderer::forgetPixelsUnderLabels(Snapshot& shot, const QRect& device,
                                             const FGraphic* except) {
  for (auto& under : shot.underLabels)
    if (under.key != except && under.device.intersects(device)) under.pixels = QImage();
}

void FCacheRenderer::forgetUnderLabel(Snapshot& shot, const FGraphic* label) {
  std::erase_if(shot.underLabels, [&](const UnderLabel& u) { return u.key == label; });
}

void FCacheRenderer::onSnapshot(QPainter& canvas, const FSimpleDrawLayer& cache,
                                const QRect& device) const {
  canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  canvas.translate(-device.x(), -device.y());
  const double r = cache.devicePixelRatio();
  canvas.scale(r, r);
}

void FCacheRenderer::drawLabelOverSnapshots(const FSimpleDrawLayer& cache, const FGraphicPtr& label,
                                            const QRect& device) {
  for (auto& shot : snapshots_) {
    const QRect part = shot.device & device;
    if (part.isEmpty()) continue;
    // The first time over this snapshot: what lies under the label is what it shows now.
    std::erase_if(shot.underLabels, [](const UnderLabel& u) { return u.label.expired(); });
    const bool held = std::any_of(shot.underLabels.begin(), shot.underLabels.end(),
                                  [&](const UnderLabel& u) { return u.key == label.get(); });
    QImage under = held ? QImage() : shot.pixels.copy(part.translated(-shot.device.topLeft()));
    drewIntoSnapshot(cache, shot, part, {}, label.get());
    if (!held) shot.underLabels.push_back({label.get(), label, part, std::move(under)});
    QPainter canvas(&shot.pixels);
    onSnapshot(canvas, cache, shot.device);
    label->draw(canvas);
  }
}

void FCacheRenderer::append(FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
                            const FGraphicPtr& graphic) {
  if (labels.empty() && !graphic) return;
  if (rebuild_) {
    std::vector<FGraphicPtr> added = labels;
    added.push_back(graphic);
    deferred(nullptr, added, QRectF());
    return;
  }
  const bool keep = describes(cache, store_) && store_;
  QRect graphicDevice;
  if (keep) {
    checkOwnWrites(cache);
    keepLabels(cache, labels, graphic);
  }
  if (graphic) forgetTakenOut(graphic);
  if (graphic && keep) {
    graphicDevice = deviceRect(cache, drawnBound(*graphic));
    keepSnapshot(cache, labels, graphic, graphicDevice);
  }
  QPainter* canvas = cache.beginRecord(true);
  for (const auto& label : labels) label->draw(*canvas);
  if (graphic) graphic->draw(*canvas);
  cache.endRecord();
  noteDrawnLabels(labels);
  if (keep) drawIntoKeptLabels(cache, labels, graphic, false, QRect());
  if (!keep) {
    // Not a picture of the indexed page: the index no longer describes it.
    reset();
    if (cache.picture()) markDirty(cache, QRect(QPoint(0, 0), cache.picture()->size()));
    return;
  }
  // Labels lie over everything: the kept pixels get them too, so taking a graphic back keeps
  // the labels shown over it.
  for (const auto& label : labels) {
    indexGraphic(label);
    const QRect device = deviceRect(cache, *index_.boundOf(label.get()));
    drawLabelOverSnapshots(cache, label, device);
    markDirty(cache, device);
  }
  if (!graphic) return;
  indexGraphic(graphic);
  const QRect drawnDevice = deviceRect(cache, *index_.boundOf(graphic.get()));
  // The kept pixels must cover all that the graphic drew; else they cannot take it back.
  if (!snapshots_.empty() && snapshots_.back().key == graphic.get() &&
      !graphicDevice.contains(drawnDevice)) {
    snapshotBytes_ -= snapshots_.back().pixels.sizeInBytes();
    snapshots_.pop_back();
  }
  markDirty(cache, drawnDevice.united(graphicDevice));
}

void FCacheRenderer::keepSnapshot(FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
                                  const FGraphicPtr& graphic, const QRect& device) {
  if (device.isEmpty() || !cache.picture()) return;
  Snapshot shot{graphic.get(), graphic, device, cache.picture()->copy(device), {}};
  shot.pixels.setDevicePixelRatio(1);  // blitted back in device pixels
  // The labels in the cache are in it; under those whose pixels are kept, it holds those.
  for (const auto& label : labels) {
    if (!label || !drawnLabels_.count(label.get()) ||
        !deviceRect(cache, indexedBound(label)).intersects(device))
      continue;
    const auto kept = std::find_if(keptLabels_.begin(), keptLabels_.end(),
                                   [&](const KeptLabel& k) { return k.label.lock() == label; });
    const QRect part = kept == keptLabels_.end() ? QRect() : kept->device & device;
    if (part.isEmpty()) {
      shot.underLabels.push_back({label.get(), label, device, QImage()});
      continue;
    }
    QImage under = kept->without.copy(part.translated(-kept->device.topLeft()));
    shot.underLabels.push_back({label.get(), label, part, std::move(under)});
  }
  const qsizetype bytes = shot.pixels.sizeInBytes();
  if (bytes > kMaxSnapshotBytes) {
    // Older pixels under it would wipe it when blitted back.
    invalidateSnapshots(device);
    return;
  }
  snapshots_.push_back(std::move(shot));
  snapshotBytes_ += bytes;
  // The oldest go first: only the latest graphics are worth a blit.
  while (snapshots_.size() > kMaxSnapshots || snapshotBytes_ > kMaxSnapshotBytes) {
    snapshotBytes_ -= snapshots_.front().pixels.sizeInBytes();
    snapshots_.erase(snapshots_.begin());
  }
}

void FCacheRenderer::invalidateSnapshots(const QRect& device) {
  if (device.isEmpty()) return;
  std::erase_if(snapshots_, [&](const Snapshot& s) {
    if (!s.device.intersects(device)) return false;
    snapshotBytes_ -= s.pixels.sizeInBytes();
    return true;
  });
}

bool FCacheRenderer::takeBackBySnapshot(FSimpleDrawLayer& cache, const FGraphicManager& store,
                                        const FGraphicPtr& graphic) {
  const auto it = std::find_if(snapshots_.rbegin(), snapshots_.rend(),
                               [&](const Snapshot& s) { return s.key == graphic.get(); });
  if (it == snapshots_.rend() || it->graphic.lock() != graphic) return false;
  // Anything appended after it over the same pixels would be wiped by the blit.
  for (auto later = snapshots_.rbegin(); later != it; ++later)
    if (later->device.intersects(it->device)) return false;
  const QRect device = it->device;
  QPainter* canvas = cache.beginRecord(true);
  canvas->save();
  canvas->resetTransform();
  canvas->setCompositionMode(QPainter::CompositionMode_Source);
  canvas->drawImage(device.topLeft(), it->pixels);
  canvas->restore();
  cache.endRecord();
  snapshotBytes_ -= it->pixels.sizeInBytes();
  snapshots_.erase(std::next(it).base());
  snapshotBlitIntoKeptLabels(cache, store, graphic.get(), device);
  markDirty(cache, device);
  return true;
}

bool FCacheRenderer::isOnTop(const FGraphicManager& store, const FGraphicPtr& graphic) {
  const QRectF bound = indexedBound(graphic);
  // Labels do not count: they are drawn once more over everything, after the graphic.
  for (auto it = store.mainList.rbegin(); it != store.mainList.rend(); ++it) {
    if (*it == graphic) return true;
    if ((*it)->layerKind == FGraphic::kLayerNameLabel) continue;
    if ((*it)->shown && overlaps(indexedBound(*it), bound)) return false;
  }
  return false;  // not in the drawing order at all
}

void FCacheRenderer::visibilityChanged(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                       const FGraphicManager& store, const FGraphicPtr& graphic,
                                       const QRectF& area) {
  dropKeptBelowFor({graphic});
  if (deferred(&store, {graphic}, area)) return;
  if (!graphic || !describes(cache, &store)) {
    drawAll(cache, background, &store);
    return;
  }
  checkOwnWrites(cache);
  if (!graphic->shown) {
    if (!takeBackBySnapshot(cache, store, graphic))
      recordArea(cache, background, store, MathUtils::uniteAreas(area, indexedBound(graphic)),
                 false);
    takenOut_[graphic.get()] = graphic;
    return;
  }
  // Shown again: on top of all it overlaps, drawing it over the picture is the full recording,
  // unless a recording since it was taken out, or since it arrived, drew it already.
  const bool absent = forgetTakenOut(graphic) || !index_.contains(graphic.get());
  const QRectF before = indexedBound(graphic);
  indexGraphic(graphic);
  if (absent && index_.boundOf(graphic.get()) == before && isOnTop(store, graphic)) {
    const QRect device = deviceRect(cache, before);
    keepSnapshot(cache, store.nameLabelList, graphic, device);
    QPainter* canvas = cache.beginRecord(true);
    graphic->draw(*canvas);
    // The labels it covered come back over it, as the label pass draws them. Only those the
    // picture holds: a label shown since is drawn, and its pixels kept, by its own append.
    canvas->save();
    canvas->setClipRect(logicalRect(cache, device));
    std::vector<FGraphicPtr> covered;
    for (const auto& label : store.nameLabelList)
      if (drawnLabels_.count(label.get()) && overlaps(indexedBound(label), before))
        covered.push_back(label);
    for (const auto& label : covered) label->draw(*canvas);
    canvas->restore();
    cache.endRecord();
    drawIntoKeptLabels(cache, covered, graphic, true, device);
    indexGraphic(graphic);
    markDirty(cache, device);
    return;
  }
  recordArea(cache, background, store,
             MathUtils::uniteAreas(MathUtils::uniteAreas(area, before), indexedBound(graphic)),
             false);
}

void FCacheRenderer::graphicsChanged(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                     const FGraphicManager& store,
                                     const std::vector<FGraphicPtr>& graphics, const QRectF& area) {
  // An area of its own says nothing of what changed in it.
  if (!area.isEmpty()) keptBelow_.reset();
  dropKeptBelowFor(graphics);
  if (deferred(&store, graphics, area)) return;
  if (!describes(cache, &store)) {
    drawAll(cache, background, &store);
    return;
  }
  checkOwnWrites(cache);
  // A label leaving the picture where nothing changed under it since it was drawn.
  if (graphics.size() == 1 && graphics.front() &&
      takeLabelBack(cache, background, store, graphics.front()))
    return;
  QRectF where = area;
  bool labelsOnly = true;
  for (const auto& g : graphics) {
    if (!g) continue;
    labelsOnly = labelsOnly && g->layerKind == FGraphic::kLayerNameLabel;
    where = MathUtils::uniteAreas(where, indexedBound(g));  // where it was drawn
    indexGraphic(g);
    where = MathUtils::uniteAreas(where, indexedBound(g));  // where it is now
  }
  // A label coming or going changes its own small area: the pixels kept for taking back the
  // latest graphics are recorded again there rather than given up.
  recordArea(cache, background, store, where, labelsOnly);
  for (const auto& g : graphics)
    if (g && !g->shown) drawnLabels_.erase(g.get());
}

bool FCacheRenderer::restack(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                             const FGraphicManager& store, const std::vector<FGraphicPtr>& graphics,
                             const QRectF& area, size_t maxCost) {
  if (rebuild_ || !describes(cache, &store)) return false;
  std::vector<QRect> areas{deviceRect(cache, area)};
  std::vector<std::pair<FGraphicPtr, QRectF>> now;
  for (const auto& g : graphics) {
    if (!g) continue;
    areas.push_back(deviceRect(cache, indexedBound(g)));  // where it was drawn
    const QRectF b = drawnBound(*g);
    g->releaseDrawingData();
    areas.push_back(deviceRect(cache, b));  // where it is now
    now.emplace_back(g, b);
  }
  const std::vector<QRect> cover = disjointCover(std::move(areas));
  size_t cost = 0;
  for (const QRect& device : cover) {
    for (const auto& g : index_.query(logicalRect(cache, device))) {
      cost += costOf(*g);
      if (cost > maxCost) return false;
    }
  }
  if (!area.isEmpty()) keptBelow_.reset();
  dropKeptBelowFor(graphics);
  checkOwnWrites(cache);
  for (const auto& [g, b] : now) index_.insert(g, b);
  QPainter* canvas = cache.beginRecord(true);
  std::vector<FGraphicPtr> drawn;
  for (const QRect& device : cover) {
    const auto part = recordClip(*canvas, logicalRect(cache, device), background, store, {}, true);
    drawn.insert(drawn.end(), part.begin(), part.end());
  }
  cache.endRecord();
  for (const auto& g : drawn) indexGraphic(g);
  noteDrawnLabels(drawn);
  noteDrawnLabels(store.nameLabelList);
  for (const auto& g : graphics)
    if (g && !g->shown) drawnLabels_.erase(g.get());
  for (const QRect& device : cover) {
    dropKeptLabels(device);
    invalidateSnapshots(device);
    markDirty(cache, device);
  }
  return true;
}

void FCacheRenderer::keepLabels(const FSimpleDrawLayer& cache,
                                const std::vector<FGraphicPtr>& labels, const FGraphicPtr& owner) {
  for (const auto& label : labels) {
    if (!label || !label->shown || drawnLabels_.count(label.get())) continue;
    const QRect device = deviceRect(cache, drawnBound(*label));
    if (device.isEmpty()) continue;
    std::erase_if(keptLabels_, [&](const KeptLabel& k) { return k.key == label.get(); });
    QImage pixels = cache.picture()->copy(device);
    pixels.setDevicePixelRatio(1);  // blitted back in device pixels
    keptLabels_.push_back({label.get(), label, owner.get(), device, pixels, pixels});
    if (keptLabels_.size() > kMaxKeptLabels) keptLabels_.erase(keptLabels_.begin());
  }
}

void FCacheRenderer::drawIntoKeptLabels(const FSimpleDrawLayer& cache,
                                        const std::vector<FGraphicPtr>& labels,
                                        const FGraphicPtr& graphic, bool labelsLast,
                                        const QRect& clip) {
  const auto clipped = [&](const QRectF& bound) {
    const QRect device = deviceRect(cache, bound);
    return clip.isEmpty() ? device : device & clip;
  };
  const QRect graphicDevice = graphic ? clipped(drawnBound(*graphic)) : QRect();
  std::vector<QRect> labelDevices;
  for (const auto& label : labels)
    labelDevices.push_back(label ? clipped(drawnBound(*label)) : QRect());
  for (auto& kept : keptLabels_) {
    bool touched = kept.device.intersects(graphicDevice);
    for (size_t i = 0; i < labels.size() && !touched; ++i)
      touched = labels[i].get() != kept.key && kept.device.intersects(labelDevices[i]);
    if (!touched) continue;
    if (kept.device.intersects(graphicDevice) && graphic.get() != kept.owner) kept.owner = nullptr;
    QPainter canvas(&kept.without);
    onSnapshot(canvas, cache, kept.device);
    const auto drawLabels = [&] {
      canvas.save();
      if (!clip.isEmpty()) canvas.setClipRect(logicalRect(cache, clip));
      for (const auto& label : labels)
        if (label && label.get() != kept.key) label->draw(canvas);
      canvas.restore();
    };
    if (!labelsLast) drawLabels();
    if (graphic) graphic->draw(canvas);
    if (labelsLast) drawLabels();
  }
}

void FCacheRenderer::dropKeptLabels(const QRect& device) {
  std::erase_if(keptLabels_, [&](const KeptLabel& k) { return k.device.intersects(device); });
}

void FCacheRenderer::snapshotBlitIntoKeptLabels(const FSimpleDrawLayer& cache,
                                                const FGraphicManager& store,
                                                const FGraphic* graphic, const QRect& device) {
  // Only where the snapshot was taken with the label: there its pixels without the label are
  // the ones taken then, with the other labels drawn over them as the snapshot got them.
  std::erase_if(keptLabels_, [&](const KeptLabel& k) {
    return k.device.intersects(device) && k.owner != graphic;
  });
  for (auto& kept : keptLabels_)
    drawWithoutLabelAndOwner(kept.without, kept.device, cache, store, kept, device);
}

void FCacheRenderer::drawWithoutLabelAndOwner(QImage& pixels, const QRect& at,
                                              const FSimpleDrawLayer& cache,
                                              const FGraphicManager& store, const KeptLabel& kept,
                                              const QRect& device) {
  const QRect part = at & kept.device & device;
  if (part.isEmpty()) return;
  QPainter canvas(&pixels);
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.drawImage(part.topLeft() - at.topLeft(), kept.base,
                   part.translated(-kept.device.topLeft()));
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  onSnapshot(canvas, cache, at);
  canvas.setClipRect(logicalRect(cache, part));
  for (const auto& label : store.nameLabelList)
    if (label.get() != kept.key && label->shown) label->draw(canvas);
}

bool FCacheRenderer::takeLabelBack(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                                   const FGraphicManager& store, const FGraphicPtr& label) {
  if (label->shown || label->layerKind != FGraphic::kLayerNameLabel) return false;
  const auto it = std::find_if(keptLabels_.begin(), keptLabels_.end(),
                               [&](const KeptLabel& k) { return k.key == label.get(); });
  if (it == keptLabels_.end() || it->label.lock() != label) return false;
  // All it drew lies inside the kept pixels.
  if (!it->device.contains(deviceRect(cache, drawnBound(*label))) ||
      !it->device.contains(deviceRect(cache, indexedBound(label))))
    return false;
  const KeptLabel kept = std::move(*it);
  keptLabels_.erase(it);
  QPainter* canvas = cache.beginRecord(true);
  canvas->save();
  canvas->resetTransform();
  canvas->setCompositionMode(QPainter::CompositionMode_Source);
  canvas->drawImage(kept.device.topLeft(), kept.without);
  canvas->restore();
  cache.endRecord();
  // The snapshot taken with the label gets the same pixels; others lose it too.
  recordIntoSnapshots(cache, background, store, kept.device, &kept);
  for (auto& shot : snapshots_) {
    if (shot.key != kept.owner) continue;
    forgetUnderLabel(shot, kept.key);
    drewIntoSnapshot(cache, shot, kept.device, store.nameLabelList);
    drawWithoutLabelAndOwner(shot.pixels, shot.device, cache, store, kept, kept.device);
  }
  // Other kept labels still show this one.
  dropKeptLabels(kept.device);
  drawnLabels_.erase(kept.key);
  ++labelsTakenBack_;
  indexGraphic(label);
  markDirty(cache, kept.device);
  return true;
}
