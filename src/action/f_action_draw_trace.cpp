/*
 * Turns pointer samples into a stroke in two stages. The input hooks filter samples, extend the
 * trace's point list and post messages; the update methods later give queued samples to the pen
 * and return the rectangle to repaint. The stages meet in pendingPoints, which onDoing fills and
 * updateDoing empties, both under the action's lock. At the end, onEnd keeps the last sample, and
 * updateEnd hands it to the trace and moves the stroke to the committed layer.
 */
#include "action/f_action_draw_trace.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/pen/normal_bezier_pen.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"

namespace {

// Null when the data holds something other than a PenPoint. onStart and onDoing then return at
// once, while onEnd carries on and leaves endPoint as it was.
const PenPoint* penPointOf(const FActionData& data) { return std::any_cast<PenPoint>(&data); }

// Widens on all four sides: a 10 by 10 rectangle at (20, 20) grown by 5 becomes 20 by 20 at (15,
// 15).
QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

}  // namespace

FActionDrawTrace::FActionDrawTrace(const std::shared_ptr<FPage>& page)
    : FAction(page), lock(FActionLock::create()) {
  isSend2Remote = true;
}

int FActionDrawTrace::getType() const { return FActionType::action_drawtrace; }

void FActionDrawTrace::sendTRNDrawerMessage(int code) {
  if (!getPainter()) return;
  const auto self = std::static_pointer_cast<FActionDrawTrace>(weak_from_this().lock());
  if (!self) return;
  auto message = std::make_shared<TRNDrawerDrawTraceMsg>(code, self);
  message->isRemoteMode = userInfo && userInfo->isRemoteMode;
  qCDebug(wbVerbose).noquote() << QString::fromStdString("send drawer trace message : type " +
                                                         TRNDrawerMessageType::nameOf(code));
  postDrawMessage(message);
}

void FActionDrawTrace::onStart(const FActionData& data) {
  const PenPoint* sample = penPointOf(data);
  if (!sample) return;
  if (traceGraphic) {
    traceGraphic->isDrawing = true;
    pathLength = 0;
    // The first sample goes straight to the point list and to the pen, without passing through
    // pendingPoints.
    traceGraphic->addPoint(*sample);
    traceGraphic->moveTo(*sample);
  }
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_start);
  // Authors read from messages, and strokes that already have one, get no new label; nor does a
  // stroke without a trace to stand beside.
  if (!userInfo || userInfo->isRemoteMode || userInfo->isCacheMsg || nameLabel || !traceGraphic)
    return;
  FGraphicNameLabelPtr label = requestNameLabel(sample->point);
  if (!label) return;
  label->ownerGid = traceGraphic->gid;
  label->shown = false;  // until the stroke ends
  nameLabel = label;
}

bool FActionDrawTrace::acceptsSample(const PenPoint& sample) const {
  // onStart leaves lastPoint alone, so the first doing sample of a new action passes whatever its
  // distance or time.
  if (!lastPoint) return true;
  if (Utils::distanceOf(lastPoint->point, sample.point) < kMinDistance) return false;
  // A sample with time 0 is judged by distance alone. After a sample at 100 ms, one at 110 is
  // dropped (gap 10) and one at 115 passes; an earlier timestamp gives a negative gap and is
  // dropped too.
  return !(sample.eventTime > 0 && sample.eventTime - lastPoint->eventTime < kMinInterval);
}

bool FActionDrawTrace::outgrowsWith(const PenPoint& sample) const {
  if (!traceGraphic || traceGraphic->points.size() < 2 || state == kStateInvalidated) return false;
  if (!acceptsSample(sample)) return false;
  if (traceGraphic->points.size() + 1 > FGraphicTrace::kMaxSentPoints) return true;
  const double length =
      pathLength + FGraphicTrace::segmentLength(traceGraphic->points.vector().back(), sample);
  // Written as a negation so that a NaN length counts as outgrown; a plain greater-than would let
  // it through.
  return !(length <= FGraphicTrace::kMaxSentLength);
}

void FActionDrawTrace::onDoing(const FActionData& data) {
  const PenPoint* given = penPointOf(data);
  if (!given) return;
  PenPoint sample = *given;
  if (!acceptsSample(sample)) return;
  // With a normal pen the previous pressure is carried along, so the line keeps one width; other
  // pens get a pressure from the speed.
  if (lastPoint) {
    if (traceGraphic && traceGraphic->hasNormalPen())
      sample.pressure = lastPoint->pressure;
    else
      calculatePressure(sample);
  }
  // Replaced only after the pressure is settled, since that step needs the preceding sample. The
  // clone carries the final pressure, from which the next sample's is derived.
  lastPoint = sample.clone();
  if (traceGraphic) {
    // Measured before addPoint, while the list's last entry is still the previous sample;
    // afterwards the sample would be measured against itself.
    if (!traceGraphic->points.empty())
      pathLength += FGraphicTrace::segmentLength(traceGraphic->points.vector().back(), sample);
    traceGraphic->addPoint(sample);
  }
  // The sample is captured by value because the step may be queued and run after this call has
  // returned.
  underLock([sample](FActionDrawTrace& self) { self.pendingPoints.push_back(sample); });
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_drawing);
}

void FActionDrawTrace::calculatePressure(PenPoint& sample) {
  if (!lastPoint || sample.eventTime == 0 || lastPoint->eventTime == 0) return;
  // A missing pressure counts as 1.0 and is stored, so the formula below has a starting value.
  if (!lastPoint->pressure) lastPoint->pressure = 1.0;
  const double d = Utils::distanceOf(sample.point, lastPoint->point);
  const double t = double(sample.eventTime - lastPoint->eventTime);
  // Samples out of order in time give no speed: the sample keeps its own pressure.
  if (!(t > 0)) return;
  // Speed is in pixels per millisecond, and about 1.47 leaves the pressure unchanged. From 0.5,
  // moving 30 pixels in 15 ms gives 0.5 - (3 - 2.2) * 0.1 = 0.42; moving 6 pixels in 15 ms gives
  // 0.5 - (0.6 - 2.2) * 0.1 = 0.66.
  const double p = *lastPoint->pressure - (d * 1.5 / t - 2.2) * 0.1;
  if (std::isnan(p)) return;
  sample.pressure = std::clamp(p, 0.25, 0.8);
}

void FActionDrawTrace::onEnd(const FActionData& data) {
  // The end sample is stored apart: it joins neither the point list nor the queue here.
  if (const PenPoint* sample = penPointOf(data)) endPoint = *sample;
  if (traceGraphic) {
    traceGraphic->isDrawing = false;
    traceGraphic->setTransformedPointList();
  }
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_end);
  if (!userInfo || userInfo->isRemoteMode) return;
  if (!nameLabel) return;
  nameLabel->shown = true;
  // The label's three seconds run from now.
  nameLabel->ts = NameLabelChecker::now();
  // The label is shown only after drawtrace_end was posted, so it gets a message of its own.
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_namelabel_add);
}

void FActionDrawTrace::onUndo() { sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_undo); }

void FActionDrawTrace::onRedo() { sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_redo); }

void FActionDrawTrace::onAsync() {
  if (traceGraphic) traceGraphic->isDrawing = false;
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtrace_end);
  // Serves the remote-mode authors whom onStart passes over, at the start point stored in the
  // trace.
  if (!userInfo || !userInfo->isRemoteMode || nameLabel || !traceGraphic) return;
  FGraphicNameLabelPtr label = requestNameLabel(traceGraphic->nameLabelStart);
  if (!label) return;
  label->ownerGid = traceGraphic->gid;
  label->shown = true;
  nameLabel = label;
}

void FActionDrawTrace::drawOnOn(const std::shared_ptr<FPage>& to) {
  if (!traceGraphic || !goOnOn(to) || !to->graphicManager) return;
  // The id check keeps a trace that the page already lists from being filed twice.
  if (!to->graphicManager->getGraphicById(traceGraphic->gid))
    traceGraphic->index = to->graphicManager->addGraphic(traceGraphic) - 1;
  if (!nameLabel || to->graphicManager->getGraphicById(nameLabel->gid)) return;
  // The old label is not carried over. If the new request is refused, nameLabel stays null and
  // onEnd shows none.
  nameLabel = requestNameLabel(traceGraphic->nameLabelStart);
  if (!nameLabel) return;
  nameLabel->ownerGid = traceGraphic->gid;
  nameLabel->shown = false;  // until the stroke ends
}

bool FActionDrawTrace::underLock(std::function<void(FActionDrawTrace&)> step) {
  // A step that has to wait may run after its caller returned: it must not outlive the action.
  std::weak_ptr<FAction> weak = weak_from_this();
  return lock->synchronized([weak, step = std::move(step)] {
    if (const auto self = weak.lock()) step(static_cast<FActionDrawTrace&>(*self));
  });
}

std::optional<QRectF> FActionDrawTrace::feedPendingToPen() {
  if (pendingPoints.empty()) return std::nullopt;
  std::optional<QRectF> united;
  if (traceGraphic) {
    for (const PenPoint& sample : pendingPoints) {
      // A normal pen that already has a last point draws a line from it, and the rectangle is
      // widened by the pen size. Other pens, and a normal pen without a last point, take the
      // sample through moveTo.
      auto* normal = dynamic_cast<NormalBezierPen*>(&traceGraphic->pen());
      const QRectF piece = normal && normal->lastPoint
                               ? grown(normal->lineTo(sample), traceGraphic->penSize)
                               : traceGraphic->moveTo(sample);
      united = united ? MathUtils::rectExpandToInclude(*united, piece) : piece;
    }
  }
  // Emptied even without a trace, so samples do not pile up or reach the pen twice.
  pendingPoints.clear();
  return united;
}

std::optional<QRectF> FActionDrawTrace::updateDoing() {
  // Held by shared_ptr because a queued step may write the result after this method has returned,
  // when a local variable would be gone.
  auto result = std::make_shared<std::optional<QRectF>>();
  underLock([result](FActionDrawTrace& self) { *result = self.feedPendingToPen(); });
  // A step that had to wait leaves nothing to repaint now; its samples stay pending.
  if (!*result) return std::nullopt;
  return grown(**result, 5);
}

std::optional<QRectF> FActionDrawTrace::updateEnd() {
  if (!traceGraphic) return std::nullopt;
  // endPoint can be empty here, since onAsync sets none.
  traceGraphic->end(endPoint);
  const auto page = getPage();
  const bool beingDrawn = traceGraphic->layerKind == FGraphic::kLayerDrawing;
  if (beingDrawn && page && page->graphicManager) {
    // Re-filed by its new layer kind: from the being-drawn list to the top of the drawing order.
    page->graphicManager->removeGraphic(traceGraphic);
    traceGraphic->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(traceGraphic);
  } else {
    // A peer's stroke stays where it was filed when it arrived, under what came after it.
    traceGraphic->layerKind = FGraphic::kLayerCommitted;
  }
  // Black or white follows the background here as on every peer.
  if (page && page->graphicManager)
    page->graphicManager->updateAutoColorGraphic(traceGraphic, page.get());
  return grown(traceGraphic->getBound(), 5);
}

std::optional<QRectF> FActionDrawTrace::showTrace(bool shown) {
  if (!traceGraphic) return std::nullopt;
  // A redo shows it only if the undo hid it, not when a deletion before the undo did.
  shown ? hidden_.showAgain({traceGraphic}, ownStepsAfter())
        : hidden_.hide({traceGraphic}, ownStepsAfter());
  return grown(traceGraphic->getBound(), 5);
}

std::optional<QRectF> FActionDrawTrace::updateUndo() { return showTrace(false); }

std::optional<QRectF> FActionDrawTrace::updateRedo() { return showTrace(true); }

// Hides the stroke through the same record as an undo; the graphic is not taken off the page here.
std::optional<QRectF> FActionDrawTrace::updateInvalidate() { return showTrace(false); }

void FActionDrawTrace::release() {
  if (traceGraphic) traceGraphic->release();
}

FGraphicNameLabelPtr FActionDrawTrace::requestNameLabel(QPointF start) {
  return FGraphicNameLabel::initialNameLabel(start, userInfo, getPage());
}

bool FActionDrawTrace::setGraphic(const std::shared_ptr<FGraphic>& graphic) {
  auto trace = std::dynamic_pointer_cast<FGraphicTrace>(graphic);
  // A graphic of another kind is refused and the current trace stays in place.
  if (!trace) return false;
  traceGraphic = std::move(trace);
  return true;
}
