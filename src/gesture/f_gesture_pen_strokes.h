#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "gesture/f_gesture_trace.h"
#include "graphic/pen/pen_point.h"
#include "model/json_types.h"

class FActionDrawTrace;
class FGraphicTrace;

// Free-hand strokes, one per pointer that is down: the pen and marker tools.
class FGesturePenStrokes : public FGestureTrace {
 public:
  // Every event is taken.
  bool onTouchEvent(const FPointerEvent& event, QObject* context) override;
  // Both end every open stroke, in the order the pointers went down.
  void start() override { endOpenStrokes(); }
  void stop() override { endOpenStrokes(); }
  // An open stroke is sent when its pointer is up: after the change that started its page over
  // in the log, so every board keeps it whole.
  bool drawsOnOverPageChange() const override { return true; }
  void drawOnOn(const std::shared_ptr<FPage>& page) override;

  void handlePointerDown(const FPointerEvent& event);
  void handlePointerMove(const FPointerEvent& event);
  void handlePointerUp(const FPointerEvent& event);
  // Pen kind, colour, width and alpha of a new stroke.
  void configurePenAttributes(FGraphicTrace& trace, const FPointerEvent& event);

  // The stroke of every pointer that is down, in the order they went down.
  std::vector<std::pair<int, std::shared_ptr<FActionDrawTrace>>> openStrokes;
  Json props = Json::object();

  // The event's sample as the stroke's message will carry it (PenPoint::asSent).
  static PenPoint penPointOf(const FPointerEvent& event);

 private:
  // A new stroke of the trace for the pointer, started at the sample.
  std::shared_ptr<FActionDrawTrace> openStroke(int pointer,
                                               const std::shared_ptr<FGraphicTrace>& trace,
                                               const PenPoint& sample, QPointF labelStart);
  // Ends the pointer's stroke where it stands and goes on with a new one of the same look from
  // its last sample: a stroke its peers would refuse to read is never made.
  std::shared_ptr<FActionDrawTrace> continueStroke(int pointer);
  void endOpenStrokes();
  std::shared_ptr<FActionDrawTrace> takeStroke(int pointer);
  std::shared_ptr<FActionDrawTrace> strokeOf(int pointer) const;
};

// The pen and marker tool (index 3).
class FGestureMultiTouch : public FGesturePenStrokes {};

// The same strokes at index 0, which no tool selects.
class FGestureDrawTrace : public FGesturePenStrokes {};
