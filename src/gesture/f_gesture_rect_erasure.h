#pragma once

#include <memory>

#include "gesture/f_gesture_trace.h"

class FActionRectErasure;

// The eraser tool: each press-drag-release feeds one rectangle erasure with raw view positions.
// Every pointer feeds the one open erasure; the up of any pointer ends it.
class FGestureRectErasure : public FGestureTrace {
 public:
  bool onTouchEvent(const FPointerEvent& event, QObject* context) override;
  void stop() override;

  std::shared_ptr<FActionRectErasure> erasure;

 private:
  void handlePointerDown(const FPointerEvent& event);
  void endOpenErasure();
};
