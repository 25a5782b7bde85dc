#pragma once

#include <QPainterPath>
#include <QPicture>
#include <QRectF>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphic/pen/pen_point.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_simple_draw_layer.h"
#include "painter/f_tiled_recorder.h"

class FActionTransformGraphic;

// The drawer of moves, scales and rotations of a selection. The moved graphics are committed
// ones, so the cache picture shows every step. A selection is raised above everything else for
// as long as it lasts, so what lies below it stays the same through a drag: that part is kept in
// a layer of its own and each step redraws only the raised part over it, giving the same pixels
// as a full rebuild at a cost that does not grow with the page.
class FActionTransformGraphicDrawer : public FActionNormalDrawer {
 public:
  explicit FActionTransformGraphicDrawer(FWhiteboardPainterInterface* painter);

  // The cache picture made anew as below layer plus the drawing order from the first transformed
  // graphic (or frame) on, plus the name labels. The below layer is recorded again whenever it
  // no longer matches: another action, another drawer recorded the cache, the order below
  // changed or the layer size did.
  // On a large page the below layer is recorded on the workers when that costs this thread more
  // than a few milliseconds: false, drawing nothing, until it is in.
  bool drawStepToCacheLayer(const std::shared_ptr<FActionTransformGraphic>& action);

  // How often the below layer was recorded, and how many steps reused the moving layer (for
  // tests and benchmarks).
  int belowRecordCount() const { return belowRecords_; }
  int belowFromCacheCount() const { return belowFromCache_; }
  int belowKeptCount() const { return belowKept_; }
  int shiftedStepCount() const { return shiftedSteps_; }
  // Steps whose picture the workers drew, and whether one is still on its way.
  int workerStepCount() const { return workerSteps_; }
  bool drawsOnWorkers() const override { return stepJob_ != nullptr; }
  // A scale or turn whose selection costs this much to draw (points of its strokes, as
  // FCacheRenderer::recordingCost counts them) or more is drawn on the workers: a step of a few
  // long strokes holds this thread for more than a frame.
  static constexpr size_t kStepOnWorkersFrom = FCacheRenderer::kAsyncFromCost;
  void setStepOnWorkersFrom(size_t cost) { stepOnWorkersFrom_ = cost; }

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  void redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                   const std::optional<QRectF>& area) override;

 private:
  // The workers recorded the page for this drag's below layer, and nothing else since: their
  // pictures did not serve, so asking them again would not either.
  bool askedWorkers(const FActionTransformGraphic& action) const;
  bool belowIsCurrent(const FActionTransformGraphic& action, const std::vector<FGraphicPtr>& order,
                      size_t split) const;

  // A move by whole pixels only shifts what the selection drew: the selected graphics are drawn
  // once into a layer of their own, and later steps of the same move place that layer at the
  // offset. Anything else (a scale, a turn, a fraction of a pixel, another graphic among them)
  // draws them again.
  bool drawShiftedSelection(QPainter& canvas, const FActionTransformGraphic& action,
                            const std::vector<FGraphicPtr>& moving);
  // Draws a graphic of the selection as its own draw would, a stroke from the path it was
  // drawn from last in this drag when that still holds: a scale or a turn changes only the
  // matrix, and building a long stroke's path costs more than filling it.
  void drawMoving(QPainter& canvas, const FGraphicPtr& g);
  // Hands a scale or turn of a large selection to the workers: the picture of the step is
  // drawn there over a copy of the cache and replaces it once in, the old one shown meanwhile.
  // False when the step is drawn here.
  bool startStepOnWorkers(const std::shared_ptr<FActionTransformGraphic>& action,
                          const std::vector<FGraphicPtr>& moving, const QRectF& changing);
  void stepDrawnOnWorkers(quint64 id);
  // Draws the step (or hands it on) and queues its frame, as a step that had to wait.
  void drawAndShow(const std::shared_ptr<FActionTransformGraphic>& action, bool ended);
  void refileMoved(const FActionTransformGraphic& action);
  void releaseLayers();
  // While the selection's raise is recorded on the workers the old picture stays on screen:
  // the latest step waits and is drawn once the pictures kept for the drag are in place, so
  // that no step records the page on this thread. True when the step waits.
  bool waitForRecording(const std::shared_ptr<FActionTransformGraphic>& action, bool ended);
  void drawAwaitedStep();
  // Draws the step (the one a drag ends on filed where it lies) unless it has to wait for a
  // recording on the workers; true when it waits.
  bool drawOrWait(const std::shared_ptr<FActionTransformGraphic>& action, bool ended);

  // The step on the workers: what it was drawn from and what it changes.
  struct StepJob {
    quint64 id = 0;
    std::shared_ptr<FTiledRecorder::Job> job;
    std::weak_ptr<FActionTransformGraphic> action;
    bool ended = false;
    qint64 baseKey = 0;
    quint64 wholeRecordings = 0;
    // The frame as the step drew it, for when a later step has moved it since.
    QPicture frame;
    bool framed = false;
    QRectF drawn;
  };
  std::unique_ptr<StepJob> stepJob_;
  quint64 nextStepId_ = 1;
  // The latest step that came while one was on the workers; drawn after it.
  std::weak_ptr<FActionTransformGraphic> nextStep_;
  bool nextEnded_ = false;
  int workerSteps_ = 0;
  size_t stepOnWorkersFrom_ = kStepOnWorkersFrom;

  std::unique_ptr<FSimpleDrawLayer> belowLayer_;
  std::unique_ptr<FSimpleDrawLayer> movingLayer_;
  std::vector<std::pair<FGraphicPtr, Matrix4>> movingMatrices_;
  int shiftedSteps_ = 0;
  std::weak_ptr<FAction> belowOwner_;
  std::vector<FGraphicPtr> belowGraphics_;
  qint64 cacheKey_ = 0;
  int belowRecords_ = 0;
  int belowFromCache_ = 0;
  int belowKept_ = 0;
  std::weak_ptr<FActionTransformGraphic> waitingFor_;
  std::weak_ptr<const FAction> askedFor_;
  quint64 askedAt_ = 0;
  bool waitingEnded_ = false;
  // Whole recordings started when the waiting step was taken.
  quint64 waitingSince_ = 0;
  bool waiting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // This drag drew into the cache: the painter's index no longer says where the selection is.
  bool cacheDrawn_ = false;
  // Where the last step drew the part that moves (logical pixels).
  QRectF stepDrawn_;
  // The paths of the selected strokes, and what each was built from.
  struct KeptPath {
    std::weak_ptr<FGraphic> graphic;
    std::shared_ptr<const std::vector<PenPoint>> points;
    bool normalPen = false;
    double width = 0;
    PixelScale scale{0, 0};
    QPainterPath path;
  };
  std::unordered_map<const FGraphic*, KeptPath> keptPaths_;
  size_t keptPathPoints_ = 0;
  // Samples whose paths a drag keeps at most; a larger selection builds the rest each step.
  static constexpr size_t kMaxKeptPathPoints = 200000;
};
