#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphic/f_graphic.h"
#include "painter/f_graphic_spatial_index.h"

class FGraphicManager;
class FPageBgDrawable;

// A raised selection at positions [from, to) of the drawing order: a recording also keeps what
// lies below it (background and the graphics before from) and paints the selection alone on a
// transparent picture of its own.
struct FRecordingLift {
  static constexpr size_t kNone = size_t(-1);
  size_t from = kNone;
  size_t to = kNone;
};
struct FRecordingLifted {
  QImage below;
  QImage alone;
};

// Records a whole page in bands painted on a thread pool. Free-hand strokes, the bulk of a page,
// have their paths built on the workers and are drawn only into the bands their bound touches,
// clipped to them; other graphics are recorded on the calling thread into pictures that the
// workers replay. The workers read only copies taken on the calling thread (points, paints,
// matrices, recorded pictures), so the page may change while they paint.
class FTiledRecorder {
 public:
  // Where a graphic was drawn; for a stroke also the bound of the path it was drawn from.
  struct Drawn {
    FGraphicPtr graphic;
    QRectF bound;
    std::optional<QRectF> pathBound;
  };
  using Bounds = std::vector<Drawn>;
  struct Job;

  // Draws background, every graphic of the drawing order and (labelPass) the labels again on
  // top onto the canvas of a transparent image of that many device pixels; the pixels equal
  // those of drawing them in order on one painter. Waits for the workers. Answers the drawn
  // bound of each graphic.
  using Lift = FRecordingLift;
  using Lifted = FRecordingLifted;
  static constexpr size_t kNoBelow = FRecordingLift::kNone;
  static Bounds record(QPainter& canvas, QSize pixels, double ratio, const QImage* background,
                       const FGraphicManager& store, bool labelPass, QThreadPool* pool,
                       Lift lift = {}, Lifted* lifted = nullptr);

  // The same recording without waiting: takes the copies now and returns at once. done runs on
  // a worker thread when the picture is painted (not after cancel).
  // With a background drawable (a copy of the page's that nothing else touches) the workers
  // record the background layer of that logical size too, in place of a background picture.
  // With a slice size: the drawing order is taken now, and its graphics are copied that many at
  // a time, one slice per pass of the calling thread's event loop, so that a large page does
  // not hold the thread for a frame; the workers start after the last slice. The caller then
  // treats a graphic changed before its slice as changed during the recording.
  static std::shared_ptr<Job> start(QSize pixels, double ratio, const QImage* background,
                                    const FGraphicManager& store, bool labelPass, QThreadPool* pool,
                                    std::function<void()> done,
                                    std::shared_ptr<FPageBgDrawable> backgroundDrawable = nullptr,
                                    QSizeF backgroundSize = QSizeF(), Lift lift = {},
                                    size_t sliceSize = 0);
  // As start, but only inside the given device rectangles (disjoint): the picture is a copy of
  // base with each rectangle recorded again from the given graphics, which must hold every
  // shown graphic drawn there, in drawing order (labels from mainCount on). The lift's positions
  // are those of the list; the picture below it and the lifted one are recorded inside the
  // rectangles too, below over base, the lifted one over transparent.
  // Their workers lower their priority by this much (a whole recording's by 10), once per
  // thread: run them on a pool of their own.
  static constexpr int kAreaYield = 3;
  static std::shared_ptr<Job> startAreas(QImage base, double ratio, const QImage* background,
                                         std::vector<FGraphicPtr> order, size_t mainCount,
                                         std::vector<QRect> areas, QThreadPool* pool,
                                         std::function<void()> done, Lift lift = {},
                                         size_t sliceSize = 0, int yieldBy = kAreaYield);
  // Records the graphics, in their order, over a picture of what lies below them (or, with a
  // background drawable, over the background layer it records), filing them into index: one part
  // of a page recorded in several, each over the picture of the ones before. The graphics are
  // copied sliceSize at a time, as start does.
  static std::shared_ptr<Job> startOver(QSize pixels, double ratio, QImage below,
                                        std::shared_ptr<FPageBgDrawable> backgroundDrawable,
                                        QSizeF backgroundSize, std::vector<FGraphicPtr> graphics,
                                        FGraphicSpatialIndex index, QThreadPool* pool,
                                        std::function<void()> done, size_t sliceSize = 0);
  // Workers that have not begun skip their part; done is not called.
  static void cancel(Job& job);
  // After done: the picture, and where each graphic was drawn.
  static QImage takeImage(Job& job);
  // After done, with a background drawable: the background layer's picture.
  static QImage takeBackground(Job& job);
  // After done, when started with a lift: its two pictures.
  static Lifted takeLifted(Job& job);
  static Bounds takeBounds(Job& job);
  // At most count of them from position `from` on, moved out of the job, which frees its own
  // records of them with itself; how many there are.
  static Bounds takeBounds(Job& job, size_t from, size_t count);
  static size_t drawnCount(const Job& job);
  // After done: every drawn graphic filed under its drawn bound.
  static FGraphicSpatialIndex takeIndex(Job& job);
  // The CPU time of each part of a finished recording (milliseconds of thread time), to show how
  // the work spreads over the workers whatever else the machine runs.
  struct Stats {
    std::vector<double> pathCpuMs;  // per chunk of paths
    std::vector<double> bandCpuMs;  // per band
    double indexCpuMs = 0;
    double backgroundCpuMs = 0;
    // Tasks the thread that started the recording handed the pool.
    int startedByCaller = 0;
  };
  static Stats stats(const Job& job);

  // How many bands a recording splits into with this pool.
  static int bandCount(const QThreadPool* pool, int height);

 private:
  // Copies the graphics (in slices) and then starts the workers.
  static std::shared_ptr<Job> startCopies(std::shared_ptr<Job> job, size_t sliceSize);
};
