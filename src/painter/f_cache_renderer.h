#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphic/f_graphic.h"
#include "painter/f_graphic_spatial_index.h"
#include "painter/f_tiled_recorder.h"
#include "painter/f_whiteboard_painter_interface.h"
#include "utils/freed_memory.h"

class FGraphicManager;
class FSimpleDrawLayer;
class FPageBgDrawable;
class QPainter;

// Keeps the cache picture equal to a full recording of its page (background, every shown graphic
// in the drawing order, the name labels again on top) while recording only what a change touches.
// A spatial index of the page's graphics finds what overlaps a changed area, which is recorded
// again clipped to itself; the pixels under the latest appended graphics are kept, so that taking
// one of them back is a blit.
class FCacheRenderer {
 public:
  // Snapshots kept for taking back the latest appended graphics, and their memory bound.
  static constexpr size_t kMaxSnapshots = 32;
  static constexpr qsizetype kMaxSnapshotBytes = 64LL * 1024 * 1024;
  // Name labels whose pixels underneath are kept, so that their expiry is a blit.
  static constexpr size_t kMaxKeptLabels = 16;
  // Grown around a graphic's bound for the anti-aliased fringe, in logical pixels.
  static constexpr double kFringe = 2.0;

  FCacheRenderer();
  ~FCacheRenderer();
  FCacheRenderer(const FCacheRenderer&) = delete;
  FCacheRenderer& operator=(const FCacheRenderer&) = delete;

  // Records the whole cache from the page's store (none: the background alone). labelPass draws
  // the labels once more on top of everything.
  void drawAll(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
               const FGraphicManager* store, bool labelPass = true);
  // A page whose recording costs this much (points of its strokes, kCostPerGraphic for anything
  // else) or more is worth recording off the calling thread; below it the round trip costs more.
  static constexpr size_t kAsyncFromCost = 2000;
  static constexpr size_t kCostPerGraphic = 100;
  // What drawing one graphic costs, as recordingCost counts it.
  static size_t costOf(const FGraphic& g);
  // Counting stops once it reaches limit.
  static size_t recordingCost(const FGraphicManager* store, size_t limit = size_t(-1));
  // Starts a whole recording of the store at target's size on the pool and returns at once; the
  // caller keeps target, background and store alive until ready or a newer rebuild. The
  // graphics are copied in slices of the event loop (FTiledRecorder::start). Changes
  // reported meanwhile are not drawn into the picture shown now: they are kept and recorded into
  // the new picture once the workers are done, before ready runs on this thread. A newer
  // drawAllAsync or a drawAll drops this rebuild: its picture never reaches target.
  // With a drawable (a copy of the page background's), the workers record background too, as
  // the layer's recording on this thread would; it is in place before ready runs.
  void drawAllAsync(FSimpleDrawLayer& target, FSimpleDrawLayer* background,
                    const FGraphicManager* store, bool labelPass, std::function<void()> ready,
                    std::shared_ptr<FPageBgDrawable> backgroundDrawable = nullptr);
  bool isRebuilding() const { return rebuild_ != nullptr; }
  // Changes were kept for the rebuild's picture: the picture shown meanwhile lacks them.
  bool changedDuringRebuild() const {
    return rebuild_ && (!rebuild_->changed.empty() || !rebuild_->area.isEmpty());
  }
  void cancelRebuild();
  // Whole recordings started so far (on this thread or the workers): one started after a change
  // takes its copies after it, so its picture shows the change.
  quint64 wholeRecordingsStarted() const { return wholeRecordings_; }
  // Runs done on this thread once the cache holds a whole recording again: after the rebuild on
  // the workers is in place (or a drawAll replaced it), at once when none runs. Dropped with
  // the renderer.
  void whenRecorded(std::function<void()> done);

  // A page still being built (a joined history) recorded on the workers as it grows: each call
  // records what was appended to its drawing order since the last part, over the picture of the
  // parts before (the first over the background the drawable records). A later drawAllAsync of
  // that page at the same size, with a background drawable and no label pass to do, takes it up
  // and records only what came after. The page must only grow by appended graphics meanwhile;
  // on any other change call dropPrerecord.
  void prerecord(const std::shared_ptr<FGraphicManager>& store, QSize pixels, double ratio,
                 const std::shared_ptr<FPageBgDrawable>& background, QSizeF backgroundSize,
                 const void* backgroundKey);
  // Whether a prerecording runs for the store, and whether it suits these pixels and background.
  bool prerecords(const FGraphicManager* store) const;
  bool prerecordFits(const FGraphicManager* store, QSize pixels, double ratio,
                     const void* backgroundKey) const;
  void dropPrerecord();
  // Graphics of the drawing order in the prerecorded picture so far.
  size_t prerecordedCount() const;
  // Whole recordings that took up a prerecording, since this renderer was made.
  size_t prerecordsTakenUp() const { return prerecordsTakenUp_; }
  // Graphics per part: fewer wait for the next call or for a drawAllAsync. At most
  // kPrerecordPartMost go in one, also once taken up: a part holds the copies and paths of all
  // its strokes until it is painted, and a long one on the few workers parts get during a replay
  // holds the rest back from all of them.
  static constexpr size_t kPrerecordPart = 256;
  static constexpr size_t kPrerecordPartMost = 2 * kPrerecordPart;

  // Records the cache again inside the area only (logical pixels, grown to whole device pixels).
  void drawArea(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                const FGraphicManager& store, const QRectF& area);
  // Draws the labels, then the graphic, over the cache picture (a stroke or a shape that has just
  // been committed); the pixels under the graphic are kept for taking it back.
  void append(FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
              const FGraphicPtr& graphic);
  // After the graphic was hidden or shown again (undo, redo, invalidate); area is what the
  // action reports. A blit, a draw on top, or an area recording, whichever gives the full
  // recording's pixels.
  void visibilityChanged(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                         const FGraphicManager& store, const FGraphicPtr& graphic,
                         const QRectF& area);
  // After graphics moved, changed or left the page: records again where they were, where they
  // are and the given area.
  void graphicsChanged(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                       const FGraphicManager& store, const std::vector<FGraphicPtr>& graphics,
                       const QRectF& area = QRectF());

  // As graphicsChanged, after graphics took another place in the drawing order or moved back:
  // each area apart, only where they were drawn, where they are and the given area. False,
  // recording nothing, while a rebuild runs, when the cache does not show the page, or when
  // that would draw more than maxCost (as recordingCost counts).
  bool restack(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
               const FGraphicManager& store, const std::vector<FGraphicPtr>& graphics,
               const QRectF& area, size_t maxCost);

  // As restack, with the areas recorded on the workers while the picture shows as it was, for
  // however much they draw; ready runs on this thread once the new picture is in place. With
  // keepRaised, the areas of the labels are recorded too, and what lies below the raised
  // selection and the selection alone are kept on the way, as a whole recording keeps them. While
  // such a recording runs, another call starts it again over its areas and the new ones. False,
  // starting nothing, when the cache does not show the page, while a whole recording runs, or
  // when the areas would draw more than half of a whole recording.
  bool restackOnWorkers(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                        const FGraphicManager& store, const std::vector<FGraphicPtr>& graphics,
                        const QRectF& area, bool keepRaised, std::function<void()> ready);
  // A recording of areas (restackOnWorkers) runs.
  bool isRecordingAreas() const { return rebuild_ && rebuild_->areasOnly; }
  // What graphicsChanged would record for these graphics (where each was drawn, where it is
  // now, and the area), as recordingCost counts the shown graphics there; counting stops once
  // it passes limit.
  size_t changeCost(const std::vector<FGraphicPtr>& graphics, const QRectF& area,
                    size_t limit) const;

  // Records target as a full recording of the page without the graphics from position `from` of
  // its drawing order on and without the label pass, starting from the cache picture: only where
  // those graphics and the labels are drawn is recorded again. False, recording nothing, when
  // the cache does not show the page as it is, or when those areas would draw more than a whole
  // recording does.
  bool recordBelow(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                   const FGraphicManager& store, size_t from, FSimpleDrawLayer& target);
  // As recordBelow, from the picture shown while a whole recording runs on the workers (the
  // index still describes that picture), and only while the areas draw at most maxCost (as
  // recordingCost counts).
  bool recordShownBelow(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                        const FGraphicManager& store, size_t from, FSimpleDrawLayer& target,
                        size_t maxCost);
  // Sets target to the picture of what lies below a raised selection, as recordBelow would
  // record it, when one is kept for this page as it is (its size, its background, the graphics
  // before `from`, unchanged since). A whole recording of a page with a raised selection keeps
  // it on the way, so that a drag of the selection starts without recording the page again.
  // The selection alone comes with it.
  bool takeKeptBelow(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                     const FGraphicManager& store, size_t from, FSimpleDrawLayer& target,
                     FLiftedPicture& lifted) const;
  bool hasKeptBelow() const { return keptBelow_.has_value(); }
  // For a stand-in shown while a raise is recorded: starts on the pool, from the cache picture,
  // either what recordBelow records for the selection at lift.from (below), or the selection's
  // own graphics [from, to) alone over transparent where they are drawn now. Both come as the
  // job's lifted pictures once done runs (on a worker). None when the cache does not show the
  // page.
  // Graphics a stand-in's recording copies per pass of the event loop: it starts while a drag's
  // steps want the thread.
  static constexpr size_t kStandInCopySlice = 256;
  // The same for the areas of restackOnWorkers: the first slice is copied in the slice of the
  // change that asks for them (a raise, a release), which does more besides.
  static constexpr size_t kAreaCopySlice = 256;
  std::shared_ptr<FTiledRecorder::Job> startStandIn(const FSimpleDrawLayer& cache,
                                                    const FSimpleDrawLayer* background,
                                                    const FGraphicManager& store,
                                                    FTiledRecorder::Lift lift, bool below,
                                                    QThreadPool* pool, std::function<void()> done);
  // Where the raised selection lies in the drawing order: from its first graphic up to the
  // first one after it that is not raised. None without one.
  static FTiledRecorder::Lift raisedLift(const FGraphicManager& store);

  // The graphics are drawn in the cache where they are now (a drawer drew them itself).
  void refile(const std::vector<FGraphicPtr>& graphics);

  // Whether the cache holds this store's page and the index describes it.
  bool describes(const FSimpleDrawLayer& cache, const FGraphicManager* store) const;
  // Forgets the page: the next change records the whole cache.
  void reset();

  // Whole recordings of pages larger than a few graphics are painted in bands on this pool;
  // none: on the calling thread.
  void setThreadPool(QThreadPool* pool) { pool_ = pool; }
  // How many graphics a rebuild on the workers copies per pass of the event loop, and how many
  // take up the paths drawn once it is done: a few milliseconds of the UI thread.
  static constexpr size_t kCopySlice = 1024;
  void setCopySlice(size_t graphics) { copySlice_ = std::max<size_t>(1, graphics); }
  // The pool whole recordings run on, one thread per core. Not Qt's global pool: Qt scales
  // large images on that one and waits for it on the calling thread, so a frame that scales
  // the old picture would wait behind the recording.
  static QThreadPool* recordingPool();
  // The pool the areas of restackOnWorkers are recorded on, one thread per core: their threads
  // yield less to the UI thread than a whole recording's.
  static QThreadPool* areaPool();
  void setAreaPool(QThreadPool* pool) { areaPool_ = pool; }
  // The pool of startStandIn: apart from the others, so that its few areas never queue behind a
  // recording of the page.
  static QThreadPool* standInPool();
  // The pool of the steps of a drag drawn on the workers while the page is recorded: apart from
  // the stand-in's own recordings, which a step would otherwise wait behind. Four threads: each
  // band of a step draws every stroke that crosses it, so more bands cost more than they save.
  static QThreadPool* stepPool();
  static constexpr size_t kTiledFrom = 16;
  static constexpr size_t kNoBelow = FTiledRecorder::kNoBelow;

  FGraphicSpatialIndex& index() { return index_; }
  const FGraphicSpatialIndex& index() const { return index_; }
  size_t snapshotCount() const { return snapshots_.size(); }
  size_t keptLabelCount() const { return keptLabels_.size(); }
  // Labels taken off the cache by their kept pixels, since this renderer was made.
  size_t labelsTakenBack() const { return labelsTakenBack_; }
  // Areas of the kept pixels for undo recorded again, since this renderer was made.
  size_t snapshotAreasRecorded() const { return snapshotAreasRecorded_; }
  // The CPU time of the parts of the latest whole recording on the workers.
  const FTiledRecorder::Stats& lastRebuildStats() const { return lastStats_; }
  // The union of what changed in the cache since the last take, logical pixels; for repaints.
  QRectF takeDirtyArea();
  // Someone else drew into the cache picture inside the area: the next take includes it.
  void noteDrawnElsewhere(const QRectF& area);

  // The drawn bound of a graphic as filed in the index: its bound grown by the fringe.
  static QRectF drawnBound(FGraphic& g);
  // The area grown to whole device pixels at that ratio, in logical pixels: a clip that leaves
  // no pixel half painted.
  static QRectF inWholePixels(const QRectF& area, double ratio);
  // The step that takes `from` to `to` when it is a move by whole device pixels at that ratio
  // (logical pixels); none otherwise.
  static std::optional<QPointF> wholeShift(const Matrix4& from, const Matrix4& to, double ratio);

 private:
  // The picture of background and the drawing order before the raised selection.
  struct KeptBelow {
    const FGraphicManager* store = nullptr;
    std::vector<FGraphicPtr> order;
    qint64 backgroundKey = 0;
    QImage picture;
    FLiftedPicture lifted;
  };
  // The device areas recordBelow records again for the graphics from `from` on, which it adds
  // to lifted.
  std::vector<QRect> belowCover(const FSimpleDrawLayer& cache, const FGraphicManager& store,
                                size_t from, std::unordered_set<const FGraphic*>& lifted);
  bool recordBelowOf(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                     const FGraphicManager& store, size_t from, FSimpleDrawLayer& target,
                     size_t maxCost);
  // What a recording with this lift keeps, taken before it starts.
  static KeptBelow keptOf(const FGraphicManager& store, FTiledRecorder::Lift lift);
  void keepBelow(const FSimpleDrawLayer* background, KeptBelow kept,
                 FTiledRecorder::Lifted pictures);
  // Drops the kept picture when one of the graphics lies in it.
  void dropKeptBelowFor(const std::vector<FGraphicPtr>& graphics);

  // A page recorded in parts while it grows; `order` is what the parts hold or record.
  struct Prerecord {
    quint64 id = 0;
    std::weak_ptr<FGraphicManager> store;
    const FGraphicManager* key = nullptr;
    QSize pixels;
    double ratio = 1;
    std::shared_ptr<FPageBgDrawable> backgroundDrawable;  // until the first part takes it
    QSizeF backgroundSize;
    const void* backgroundKey = nullptr;
    std::vector<FGraphicPtr> order;
    size_t recorded = 0;  // of order, in picture
    QImage picture;       // background and order[0, recorded)
    QImage background;    // the background layer's picture
    FGraphicSpatialIndex index;
    std::shared_ptr<FTiledRecorder::Job> job;
    bool jobPaintsBackground = false;
    quint64 adoptedBy = 0;  // the rebuild that waits for the parts
    bool broken = false;
    // Until the page is in: a trim after each part holds every arena, the UI thread's too,
    // while the page is replayed and shown. Released once broken.
    std::unique_ptr<FreedMemoryHold> trimsWait = std::make_unique<FreedMemoryHold>();
  };
  // Starts the next part when one is due; with a rebuild waiting, finishes it or falls back to a
  // whole recording.
  void continuePrerecord();
  void prerecordPartDone(quint64 id);
  bool prerecordAdoptable(const FSimpleDrawLayer& target, const FGraphicManager* store,
                          bool paintsBackground, bool labelPass, FTiledRecorder::Lift lift) const;
  void queueFinish(quint64 id);

  // A whole recording on the workers, and what changed since it took its copies.
  struct Rebuild {
    quint64 id = 0;
    std::shared_ptr<FTiledRecorder::Job> job;
    FSimpleDrawLayer* target = nullptr;
    FSimpleDrawLayer* background = nullptr;
    bool paintsBackground = false;
    const FGraphicManager* store = nullptr;
    std::function<void()> ready;
    std::vector<FGraphicPtr> changed;
    QRectF area;
    std::optional<KeptBelow> kept;  // what the pictures of a raised selection hold
    // Recording only these device areas over the picture of this key, for these graphics that
    // moved.
    bool areasOnly = false;
    std::vector<QRect> cover;
    std::vector<FGraphicPtr> moved;
    qint64 baseKey = 0;
    const FSimpleDrawLayer* readBackground = nullptr;
    // Taken up from a prerecording (no job of its own), with what a whole recording needs when
    // that fails.
    bool prerecorded = false;
    bool labelPass = false;
    std::shared_ptr<FPageBgDrawable> backgroundDrawable;
    // Once the workers are done, their strokes take the drawn paths up a slice at a time before
    // the picture is put in place; those of the job's graphics before this one have.
    size_t adopted = 0;
    std::unordered_set<const FGraphic*> changedSet;  // r.changed[0, changedSeen)
    size_t changedSeen = 0;
  };
  // Lets the strokes of the next slice (as many as a copy slice) take up their drawn paths; true
  // once all have. Touching each stroke of a large page at once costs the UI thread a frame.
  bool adoptDrawnPaths(Rebuild& r);
  void finishAreas(Rebuild& r);
  // Records again what changed while the workers painted.
  void recordDeferred(Rebuild& r);
  // As recordDeferred, on the workers when recording it here would hold this thread long;
  // whether it started.
  bool recordDeferredOnWorkers(Rebuild& r);
  // While rebuilding: keeps the change for the new picture.
  bool deferred(const FGraphicManager* store, const std::vector<FGraphicPtr>& graphics,
                const QRectF& area);
  void finishRebuild(quint64 id);
  void runWhenRecorded();

  // A name label whose pixels may be in a snapshot, and the snapshot's pixels under it as they
  // would be without it while they are known (none once something else was drawn there).
  struct UnderLabel {
    const FGraphic* key;
    std::weak_ptr<FGraphic> label;
    QRect device;
    QImage pixels;
  };
  struct Snapshot {
    const FGraphic* key;
    std::weak_ptr<FGraphic> graphic;
    QRect device;
    QImage pixels;
    std::vector<UnderLabel> underLabels;
  };

  // The cache pixels under a name label as they would be without it: taken before its first draw,
  // then given every later draw in the cache but its own. `base` stays as taken, which is the
  // picture without the label and without `owner`, the graphic appended with it, as long as
  // owner is set.
  struct KeptLabel {
    const FGraphic* key;
    std::weak_ptr<FGraphic> label;
    const FGraphic* owner;
    QRect device;
    QImage without;
    QImage base;
  };

  void keepLabels(const FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
                  const FGraphicPtr& owner);
  // Draws into the kept label pixels what was just drawn in the cache: the labels (each but the
  // kept one) clipped to clip when given, after the graphic when labelsLast.
  void drawIntoKeptLabels(const FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
                          const FGraphicPtr& graphic, bool labelsLast, const QRect& clip);
  void dropKeptLabels(const QRect& device);
  // Takes the snapshot's blit into the kept label pixels it crosses.
  void snapshotBlitIntoKeptLabels(const FSimpleDrawLayer& cache, const FGraphicManager& store,
                                  const FGraphic* graphic, const QRect& device);
  // Takes a hidden label off the cache by its kept pixels; false when they no longer hold.
  bool takeLabelBack(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                     const FGraphicManager& store, const FGraphicPtr& label);
  // Draws into pixels (lying at `at` in the cache) inside device what the cache shows there
  // without the kept label and its owner: the pixels taken first, the other labels over them.
  void drawWithoutLabelAndOwner(QImage& pixels, const QRect& at, const FSimpleDrawLayer& cache,
                                const FGraphicManager& store, const KeptLabel& kept,
                                const QRect& device);
  // Another writer drew into the cache: what is kept for labels no longer holds.
  void checkOwnWrites(const FSimpleDrawLayer& cache);
  void noteDrawnLabels(const std::vector<FGraphicPtr>& graphics);

  // Records the area again; keepSnapshots records the kept pixels there too instead of
  // dropping them.
  void recordArea(FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                  const FGraphicManager& store, const QRectF& area, bool keepSnapshots);
  // Clears the clip and draws in it the background and the shown graphics found there but the
  // skipped ones, labels on top when asked; returns what it drew.
  std::vector<FGraphicPtr> recordClip(QPainter& canvas, const QRectF& clip,
                                      const FSimpleDrawLayer* background,
                                      const FGraphicManager& store,
                                      const std::unordered_set<const FGraphic*>& skip, bool labels);
  static std::vector<QRect> disjointCover(std::vector<QRect> areas);
  // Records the snapshots again inside device. With a label that left: all but its owner's,
  // and by the pixels kept under it where they still hold.
  void recordIntoSnapshots(const FSimpleDrawLayer& cache, const FSimpleDrawLayer* background,
                           const FGraphicManager& store, const QRect& device,
                           const KeptLabel* leaving = nullptr);
  // Puts back the snapshot's pixels kept under the label; false when they are not known there.
  static bool restoreUnderLabel(Snapshot& shot, const KeptLabel& leaving, const QRect& part);
  // Something was drawn into the snapshot inside device: what was kept under labels there (but
  // `drawn`'s) no longer holds, and the shown labels there may be in it now.
  void drewIntoSnapshot(const FSimpleDrawLayer& cache, Snapshot& shot, const QRect& device,
                        const std::vector<FGraphicPtr>& labels, const FGraphic* drawn = nullptr);
  static void forgetUnderLabel(Snapshot& shot, const FGraphic* label);
  static void forgetPixelsUnderLabels(Snapshot& shot, const QRect& device,
                                      const FGraphic* except = nullptr);
  // Sets the canvas on a snapshot's pixels up to draw in the cache's logical coordinates.
  void onSnapshot(QPainter& canvas, const FSimpleDrawLayer& cache, const QRect& device) const;
  void drawLabelOverSnapshots(const FSimpleDrawLayer& cache, const FGraphicPtr& label,
                              const QRect& device);
  QRect deviceRect(const FSimpleDrawLayer& cache, const QRectF& area) const;
  QRectF logicalRect(const FSimpleDrawLayer& cache, const QRect& device) const;
  void indexGraphic(const FGraphicPtr& g);
  QRectF indexedBound(const FGraphicPtr& g);
  void invalidateSnapshots(const QRect& device);
  bool takeBackBySnapshot(FSimpleDrawLayer& cache, const FGraphicManager& store,
                          const FGraphicPtr& graphic);
  bool isOnTop(const FGraphicManager& store, const FGraphicPtr& graphic);
  void keepSnapshot(FSimpleDrawLayer& cache, const std::vector<FGraphicPtr>& labels,
                    const FGraphicPtr& graphic, const QRect& device);
  void markDirty(const FSimpleDrawLayer& cache, const QRect& device);

  FGraphicSpatialIndex index_;
  QThreadPool* pool_ = nullptr;
  QThreadPool* areaPool_ = nullptr;  // none: pool_
  size_t copySlice_ = kCopySlice;
  const FSimpleDrawLayer* layer_ = nullptr;
  const FGraphicManager* store_ = nullptr;
  QSize layerPixels_;
  std::vector<Snapshot> snapshots_;  // oldest first
  qsizetype snapshotBytes_ = 0;
  std::vector<KeptLabel> keptLabels_;  // oldest first
  // Labels whose pixels may be in the cache picture.
  std::unordered_set<const FGraphic*> drawnLabels_;
  // Hidden graphics the picture holds no pixel of, as taking them back left it: showing one
  // again on top of all it overlaps is a draw over the picture. Any recording that may have drawn
  // a graphic since drops it here, so that it is never drawn over itself.
  std::unordered_map<const FGraphic*, std::weak_ptr<FGraphic>> takenOut_;
  // Drops the graphic from takenOut_; whether it was there.
  bool forgetTakenOut(const FGraphicPtr& g);
  // The cache picture as the renderer last left it.
  qint64 ownKey_ = 0;
  size_t labelsTakenBack_ = 0;
  size_t snapshotAreasRecorded_ = 0;
  QRectF dirty_;
  std::unique_ptr<Rebuild> rebuild_;
  std::unique_ptr<Prerecord> prerecord_;
  std::optional<KeptBelow> keptBelow_;
  std::vector<std::function<void()>> whenRecorded_;
  FTiledRecorder::Stats lastStats_;
  quint64 nextRebuildId_ = 1;
  quint64 wholeRecordings_ = 0;
  size_t prerecordsTakenUp_ = 0;
  // Lets a finished worker reach this renderer only while it exists.
  std::shared_ptr<FCacheRenderer*> alive_;
};
