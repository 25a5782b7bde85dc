#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Applies and takes back property changes (colour, drawing order) and records where they show.
class FActionModifyGraphicDrawer : public FActionNormalDrawer {
 public:
  explicit FActionModifyGraphicDrawer(FWhiteboardPainterInterface* painter);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;
};
