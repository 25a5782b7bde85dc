#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Hides and shows again the graphics of a clear-all; the cache is recorded again where they lie.
class FActionClearAllDrawer : public FActionNormalDrawer {
 public:
  explicit FActionClearAllDrawer(FWhiteboardPainterInterface* painter);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;
};
