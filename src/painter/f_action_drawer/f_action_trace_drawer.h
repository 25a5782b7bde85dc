#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// The drawer of free-hand strokes: live drawing while a stroke is made, the finished stroke
// appended to the cache picture, a rebuilt picture after undo, redo and invalidate.
class FActionTraceDrawer : public FActionNormalDrawer {
 public:
  explicit FActionTraceDrawer(FWhiteboardPainterInterface* painter);

  // The drawing step is the trace drawer's own: it runs on every stroke of a merged message.
  void doingWithMessage(const TRNDrawerMessagePtr& message) override;

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  void redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                   const std::optional<QRectF>& area) override;
};
