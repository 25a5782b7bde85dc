#pragma once

#include "graphic/f_graphic_text.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_drawer_type.h"

// The drawer of typed text. A text arrives finished, so there is no live phase: the end appends
// it to the cache picture, undo and redo record the picture anew.
class FActionDrawTextDrawer : public FActionNormalDrawer {
 public:
  explicit FActionDrawTextDrawer(FWhiteboardPainterInterface* painter);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;

  void doingWithDrawTextEnd(const TRNDrawerMessagePtr& message);
  void doingWithDrawTextUndo(const TRNDrawerMessagePtr& message);
  void doingWithDrawTextRedo(const TRNDrawerMessagePtr& message);
  void doingWithDrawTextADDNameLabelMessage(const TRNDrawerMessagePtr& message);

 private:
  void queueRedraw(FDrawerType type, const FGraphicPtr& graphic);
  // Hides or shows the text in the cache picture where it is drawn.
  void updateVisibility(const FActionPtr& action, const FGraphicTextPtr& text, const QRectF& area);
};
