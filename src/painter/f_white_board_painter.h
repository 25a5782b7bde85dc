#pragma once

#include <QElapsedTimer>
#include <QPainter>
#include <QPicture>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "message/f_draw_requester.h"
#include "message/queue/f_simple_message_queue.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_draw_painter.h"
#include "painter/f_live_stroke_layer.h"
#include "painter/f_redraw_model.h"
#include "painter/f_scaled_picture.h"
#include "painter/f_simple_draw_layer.h"
#include "painter/f_whiteboard_painter_interface.h"

class FPage;
class FPainterHost;

// Renders the board. Every draw message goes through requestDraw into the queue, whose loop hands
// it back to onDoingMessage: the first drawer that lists its code takes it, else the painter's own
// table. Two recorded layers: the page background, and the cache (background plus every committed
// graphic and name label) that each frame replays under the graphic in progress.
// Made with std::make_shared: pages keep a weak reference to it.
class FWhiteBoardPainter : public FWhiteboardPainterInterface,
                           public FDrawRequester,
                           public FMessageQueueReader,
                           public std::enable_shared_from_this<FWhiteBoardPainter> {
 public:
  explicit FWhiteBoardPainter(std::optional<FRedrawModel> redrawModel = std::nullopt);
  ~FWhiteBoardPainter() override;

  // The board state owns the painter and outlives it. The first call creates and starts the queue.
  void setWhiteboardStatus(FPainterHost* status);
  FPainterHost* whiteboardStatus() const override { return whiteboardStatus_; }

  void requestDraw(std::shared_ptr<TRNDrawerMessage> message) override;
  void onDoingMessage(const TRNDrawerMessagePtr& message) override;
  // Records both layers anew from the current page at the board's canvas size.
  void onStart() override;

  // The canvas painter of one rebuild of the board view, for these repaint values.
  FDrawPainter getPainter(std::optional<FRedrawModel> model, bool shouldRedraw, bool shouldResize);
  // Takes a new paint size: drawer size, offsets, refit graphics, layers when the size changed.
  void resizeDraw(const QSizeF& size, QPainter& canvas);

  void updateUndoRedoItemStatus();
  void updateClearItemStatus();
  void updateUndoRedoItemStatusByForce();
  void cancelSelectStatus();
  // Resizes the layers to the paint size and redraws.
  void relayoutDrawer();

  FSimpleDrawLayer* backgroundLayer() const override { return backgroundLayer_.get(); }
  FSimpleDrawLayer* cacheLayer() const override { return cacheLayer_.get(); }
  FSimpleMessageQueue* queue() const { return queue_.get(); }
  // Asked in order; the first drawer that lists a code gets its messages.
  std::vector<std::unique_ptr<FActionNormalDrawer>>& drawers() { return drawers_; }
  QSizeF layerSize() const override { return layerSize_; }
  // The page at the page manager's current index, none without one.
  std::shared_ptr<FPage> currentPage() const override;

  void rebuildCache(const std::shared_ptr<FPage>& page) override;
  void raiseSelection(const std::shared_ptr<FPage>& page) override;
  bool cacheRecording() const override { return renderer_.isRebuilding(); }
  void whenCacheRecorded(std::function<void()> done) override {
    renderer_.whenRecorded(std::move(done));
  }
  quint64 cacheRecordingsStarted() const override { return renderer_.wholeRecordingsStarted(); }
  void rebuildCacheArea(const std::shared_ptr<FPage>& page, const QRectF& area) override;
  void rebuildCacheForGraphics(const std::shared_ptr<FPage>& page,
                               const std::vector<FGraphicPtr>& graphics,
                               const QRectF& area = QRectF()) override;
  void showRaisedSelectionMeanwhile(const std::shared_ptr<FPage>& page) override;
  // The picture the frames show in place of the cache's meanwhile; none without one.
  const FSimpleDrawLayer* meanwhileLayer() const { return meanwhile_.get(); }
  // A step shown meanwhile whose strokes hold this many points or more (a scale, a turn, a move
  // before the selection's own picture is in) is drawn on the workers, the step before shown
  // until it is in: drawing them here costs more than a frame.
  static constexpr size_t kMeanwhileOnWorkersFrom = FCacheRenderer::kAsyncFromCost;
  void setMeanwhileOnWorkersFrom(size_t points) { meanwhileOnWorkersFrom_ = points; }
  // Steps shown meanwhile that the workers drew, and whether one is on its way (for tests and
  // benchmarks).
  int meanwhileWorkerStepCount() const { return meanwhileWorkerSteps_; }
  bool drawsMeanwhileOnWorkers() const { return meanwhileStep_ != nullptr; }
  void rebuildCacheWhereMoved(const std::shared_ptr<FPage>& page,
                              const std::vector<FGraphicPtr>& graphics,
                              const QRectF& area) override;
  // What an area recording for these graphics may cost on this thread (points, as
  // FCacheRenderer::recordingCost counts them, a few milliseconds) before the areas are recorded
  // on the workers.
  static constexpr size_t kMovedOnUiThreadCost = FCacheRenderer::kAsyncFromCost;
  // What recording the part below a raised selection may cost on this thread while the raise is
  // recorded, so that a drag follows the pointer at once.
  static constexpr size_t kMeanwhileOnUiThreadCost = 2 * FCacheRenderer::kAsyncFromCost;
  void updateCacheForVisibility(const std::shared_ptr<FPage>& page, const FGraphicPtr& graphic,
                                const QRectF& area) override;
  void appendToCache(const std::shared_ptr<FPage>& page, const FGraphicPtr& graphic) override;
  bool recordCacheBelow(const std::shared_ptr<FPage>& page, size_t from,
                        FSimpleDrawLayer& target) override;
  bool takeKeptBelow(const std::shared_ptr<FPage>& page, size_t from, FSimpleDrawLayer& target,
                     FLiftedPicture& lifted) override;
  bool recordRaiseOnWorkers(const std::shared_ptr<FPage>& page, bool cacheShowsPage) override;
  void refileGraphics(const std::vector<FGraphicPtr>& graphics) override {
    renderer_.refile(graphics);
  }
  const FGraphicSpatialIndex& graphicIndex() const override { return renderer_.index(); }
  void cacheDrawnBy(const QRectF& area) override { renderer_.noteDrawnElsewhere(area); }
  // What the next frame for these repaint values changes on the canvas (logical pixels of the
  // canvas); none: everything. Called once per rebuild of the view.
  std::optional<QRectF> repaintArea(const std::optional<FRedrawModel>& model, bool shouldRedraw,
                                    bool shouldResize);
  // A recording on the workers, or a drawer's picture from them, is still to come.
  bool isRebuilding() const;
  FCacheRenderer& cacheRenderer() { return renderer_; }
  // A page that is not shown yet (a joined history being replayed) and only grows by strokes
  // on top: what it holds so far is recorded on the workers, so that showing it records only
  // what came after. dropPrerecord once it changes otherwise.
  void prerecordPage(const std::shared_ptr<FPage>& page);
  void dropPrerecord() { renderer_.dropPrerecord(); }

 private:
  void paintFrame(QPainter& canvas, const QSizeF& size);
  void redraw(QPainter& canvas, const QSizeF& size);
  void clearRepaintValues();
  // The cache picture over the whole canvas, scaled while a rebuild for another size runs.
  void drawCache(QPainter& canvas, const QSizeF& size) const;
  // The device pixel ratio the layers are recorded at.
  double recordingRatio() const;
  // Starts scaling the picture shown to a new canvas size on a worker, when the frames will
  // show it scaled while the page is recorded for that size.
  void scaleOldPictureMeanwhile(const QSizeF& size);
  // Records both layers for the page; a large page on the workers.
  void recordLayers(const std::shared_ptr<FPage>& page, bool labelPass);
  // Whether a whole recording of the store runs on the workers while the old picture shows.
  bool recordsOnWorkers(const FGraphicManager* store) const;
  void installRebuild();
  // The areas recorded on the workers are in the cache picture.
  void areasRecorded();
  // The graphic a frame for this model draws live, none for the cache alone.
  static FGraphicPtr liveGraphicOf(const std::optional<FRedrawModel>& model);
  // That graphic, else the one the screen shows live while it is still being drawn.
  FGraphicPtr frameLive(const std::optional<FRedrawModel>& model) const;
  // The graphic in progress over the cache; a stroke through its layer.
  void drawLive(QPainter& canvas, const QSizeF& size, const FGraphicPtr& graphic);
  double canvasRatio() const;
  void _onStartDraw(QPainter& canvas, const QSizeF& size);
  void _onDoingDraw(QPainter& canvas, const QSizeF& size);
  void _allRedraw(QPainter& canvas, const QSizeF& size);

  // The painter's own codes.
  void handleOwnMessage(const TRNDrawerMessagePtr& message);
  void doingWithRedraw();
  void doingWithPageChange(const TRNDrawerMessage& message);
  void doingWithChangeBG();
  void doingWithPageReset(const TRNDrawerMessage& message);
  void doingWithSendAction(const TRNDrawerMessage& message);
  void doingWithUpdateGraphic(const TRNDrawerMessage& message);
  void postPlain(int type);

  std::unique_ptr<FSimpleDrawLayer> backgroundLayer_;
  std::unique_ptr<FSimpleDrawLayer> cacheLayer_;
  FCacheRenderer renderer_;
  std::vector<std::unique_ptr<FActionNormalDrawer>> drawers_;
  std::unique_ptr<FSimpleMessageQueue> queue_;
  FPainterHost* whiteboardStatus_ = nullptr;
  QSizeF layerSize_{0, 0};
  std::optional<FRedrawModel> redrawModel_;
  bool shouldRedraw_ = false;
  bool shouldResize_ = false;
  // The layers a rebuild on the workers records, and what they draw, kept until it is done.
  std::unique_ptr<FSimpleDrawLayer> pendingBackground_;
  std::unique_ptr<FSimpleDrawLayer> pendingCache_;
  // The old picture scaled to the canvas meanwhile.
  mutable FScaledPicture scaledOld_;
  std::shared_ptr<FGraphicManager> pendingStore_;
  qint64 cacheKeyAtRebuild_ = 0;
  // The raised selection over the old picture while the raise is recorded, what lies below it
  // there, and what that was taken from.
  std::unique_ptr<FSimpleDrawLayer> meanwhile_;
  std::unique_ptr<FSimpleDrawLayer> meanwhileBelow_;
  qint64 meanwhileKey_ = 0;
  std::vector<FGraphicPtr> meanwhileOrder_;
  QRectF meanwhileOwed_;
  // The picture below is a recording without the selection, not the old picture itself.
  bool meanwhileExact_ = false;
  // Where the picture of this key held the raised graphics when the raise began.
  std::unordered_map<const FGraphic*, QRectF> raiseFiled_;
  qint64 raiseFiledKey_ = 0;
  // Where the last step drew over the picture below (logical pixels).
  QRectF meanwhileDrawn_;
  // The last picture shown meanwhile, whose memory serves the next one.
  std::unique_ptr<FSimpleDrawLayer> meanwhileSpare_;
  // Where this thread may not record what lies below the selection, the workers record it and
  // the selection alone, each a few areas; until the one below is in, the old picture stands in.
  std::shared_ptr<FTiledRecorder::Job> standInBelow_;
  std::shared_ptr<FTiledRecorder::Job> standInAlone_;
  quint64 standInId_ = 0;
  QElapsedTimer standInStarted_;
  // How long the frames leave the selection where the old picture has it while its picture
  // alone is recorded, before they draw its graphics themselves.
  static constexpr qint64 kAwaitAloneMs = 30;
  std::unique_ptr<FSimpleDrawLayer> meanwhileAlone_;
  // The selection's own graphics in that picture, and the matrices they were drawn at.
  std::vector<std::pair<FGraphicPtr, Matrix4>> meanwhileAloneAt_;
  // The step shown meanwhile that the workers draw: its clip, what it leaves to this thread
  // (and that as it was drawn, for when a later step has moved it since), and whether a later
  // step came meanwhile.
  std::shared_ptr<FTiledRecorder::Job> meanwhileStep_;
  quint64 meanwhileStepId_ = 0;
  QRectF meanwhileStepClip_;
  std::vector<FGraphicPtr> meanwhileStepTail_;
  QPicture meanwhileStepTailPicture_;
  bool meanwhileStepAgain_ = false;
  int meanwhileWorkerSteps_ = 0;
  size_t meanwhileOnWorkersFrom_ = kMeanwhileOnWorkersFrom;
  // Starts the recording of the selection alone (below: of what lies below it) for the stand-in.
  void startStandIn(const FGraphicManager& store, FTiledRecorder::Lift lift, bool below);
  void standInRecorded(quint64 id, bool below);
  // The shift by whole pixels that places the selection alone where raised (from the start of
  // the drawing order's raised part) puts its graphics now; none when it does not hold.
  std::optional<QPointF> aloneShift(const std::vector<FGraphicPtr>& raised) const;
  // Hands the step to the workers: what lies below into the clip, the raised graphics up to
  // the last stroke over it; the rest (the frame) and the labels are drawn here once it is in.
  // False when the step costs too little, or when its strokes are drawn from their own picture.
  bool drawMeanwhileOnWorkers(const std::vector<FGraphicPtr>& raised, const QRectF& drawn,
                              const QRectF& clip);
  void meanwhileStepDrawn(quint64 id);
  void dropMeanwhile();
  // The picture the frames show: the cache's, or the one shown meanwhile.
  const QImage* shownPicture() const;
  // What the frames asked for so far show live.
  std::weak_ptr<FGraphic> screenLive_;
  // What the frame being painted draws live.
  FGraphicPtr frameLive_;
  QRectF screenLiveBound_;
  // The stroke in progress, and what changed in it when a frame brought it up to date (the
  // next frame repaints that too).
  FLiveStrokeLayer liveLayer_;
  QRectF liveOwed_;
};
