#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Shows, hides and shows again the copies of copy actions; one recording for a joined list.
class FActionCopyDrawer : public FActionNormalDrawer {
 public:
  explicit FActionCopyDrawer(FWhiteboardPainterInterface* painter);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;
};
