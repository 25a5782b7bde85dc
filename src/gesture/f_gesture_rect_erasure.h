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
  // The open erasure is sent at the up, after the change that started its page over in the
  // log: it goes on erasing on the new page.
  bool drawsOnOverPageChange() const override { return true; }
  void drawOnOn(const std::shared_ptr<FPage>& page) override;

  std::shared_ptr<FActionRectErasure> erasure;

 private:
  void handlePointerDown(const FPointerEvent& event);
  void endOpenErasure();
};
