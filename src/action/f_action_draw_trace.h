#pragma once

#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_lock.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/pen/pen_point.h"

// One pen stroke as one trace on a page. The doing step filters the samples, derives a pressure
// from the drawing speed for the fountain pens and queues the accepted samples; the drawer's
// update step feeds them to the trace's pen. Both touch the queue only under the action's lock.
class FActionDrawTrace : public FAction {
 public:
  // Samples closer than this (in drawer pixels) or sooner than this (ms) are dropped.
  static constexpr double kMinDistance = 2.0;
  static constexpr int64_t kMinInterval = 15;

  explicit FActionDrawTrace(const std::shared_ptr<FPage>& page);

  // What the history, the codecs and the peers see; the factory builds it for
  // "action_normal_trace".
  int getType() const override;

  void onStart(const FActionData& data) override;
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;

  std::optional<QRectF> updateDoing() override;
  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  std::optional<QRectF> updateInvalidate() override;

  void release() override;
  std::shared_ptr<FGraphic> getGraphic() const override { return traceGraphic; }
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }
  bool setGraphic(const std::shared_ptr<FGraphic>& graphic) override;

  // Fast movement since the last accepted sample thins the fountain nib, slow movement widens it.
  void calculatePressure(PenPoint& sample);
  // Whether the doing step takes the sample: far and late enough after the last accepted one.
  bool acceptsSample(const PenPoint& sample) const;
  // Whether taking the sample would make the stroke one that every peer refuses to read (more
  // samples or a longer path than it reads); a stroke of one sample goes on whatever comes.
  bool outgrowsWith(const PenPoint& sample) const;
  void sendTRNDrawerMessage(int code);
  // The stroke under way goes on on `page` (the one that replaced its page, or its page started
  // over): its trace is being drawn there and it is the newest of its author's actions there.
  void drawOnOn(const std::shared_ptr<FPage>& page);

  FGraphicTracePtr traceGraphic;
  FGraphicNameLabelPtr nameLabel;       // the author's name tag for this stroke, shown at the end
  std::optional<PenPoint> endPoint;     // the pointer-up sample, handed to the trace at the end
  std::optional<PenPoint> lastPoint;    // a clone of the latest sample that passed the filter
  std::vector<PenPoint> pendingPoints;  // accepted, not yet given to the pen
  // Of the trace's samples, in page sides, summed in their order as a peer sums them.
  double pathLength = 0;
  const std::shared_ptr<FActionLock> lock;

 private:
  // Runs the step under the lock, at once when it is free; false when it has to wait.
  bool underLock(std::function<void(FActionDrawTrace&)> step);
  std::optional<QRectF> feedPendingToPen();
  std::optional<QRectF> showTrace(bool shown);
  FHiddenGraphics hidden_;
  // The author's label for this stroke at a normalised point, when the page's store grants one.
  FGraphicNameLabelPtr requestNameLabel(QPointF start);
};

using FActionDrawTracePtr = std::shared_ptr<FActionDrawTrace>;
