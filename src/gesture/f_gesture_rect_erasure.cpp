/*
 * Runs the eraser as a single rectangle erasure that all pointers share. A press ends an erasure
 * still open, then creates and starts a fresh one; moves extend it and an up ends it at the
 * release position. Stopping the tool ends it without a further point.
 */
#include "gesture/f_gesture_rect_erasure.h"

#include <QDebug>
#include <vector>

#include "action/f_action_app_generator.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_type.h"
#include "model/final_resolution_helper.h"
#include "page/f_page.h"

bool FGestureRectErasure::onTouchEvent(const FPointerEvent& event, QObject*) {
  switch (event.kind) {
    case FPointerEvent::Kind::down:
      handlePointerDown(event);
      break;
    case FPointerEvent::Kind::move:
      if (erasure) erasure->doing(event.position);
      break;
    case FPointerEvent::Kind::up:
      if (auto open = std::move(erasure)) {
        // The member is empty before end() runs, so anything reached from there finds no open
        // erasure.
        erasure.reset();
        open->end(std::vector<QPointF>{event.position});
      }
      break;
  }
  return true;
}

void FGestureRectErasure::stop() {
  endOpenErasure();
  FGestureTrace::stop();
}

void FGestureRectErasure::drawOnOn(const std::shared_ptr<FPage>& to) {
  if (erasure) erasure->drawOnOn(to);
}

void FGestureRectErasure::endOpenErasure() {
  auto open = std::move(erasure);
  erasure.reset();
  if (open) open->end();
}

void FGestureRectErasure::handlePointerDown(const FPointerEvent& event) {
  // Comes before the page check, so the previous erasure ends even when no new one can begin.
  endOpenErasure();
  if (!page) {
    qDebug().noquote() << "eraser gesture: no page, pointer down ignored";
    return;
  }
  erasure = FActionAppGenerator::generateActionAs<FActionRectErasure>(
      page, FActionType::action_recterasure, userInfo ? userInfo->clone() : nullptr);
  if (!erasure) {
    qDebug().noquote() << "eraser gesture: no eraser action";
    return;
  }
  // The cursor and the path each get their own clone of the user info.
  erasure->cursorRect->userInfo = userInfo ? userInfo->clone() : nullptr;
  erasure->pathRect->userInfo = userInfo ? userInfo->clone() : nullptr;
  erasure->setErasureSize(FinalResolutionHelper::eraserWidth, FinalResolutionHelper::eraserHeight);
  erasure->start(event.position);
}
