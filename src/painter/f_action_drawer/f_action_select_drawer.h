#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// The drawer of the select tool: the lasso drawn live while it is dragged, and the picture
// rebuilt when the selection raises its graphics or puts them back.
class FActionSelectDrawer : public FActionNormalDrawer {
 public:
  explicit FActionSelectDrawer(FWhiteboardPainterInterface* painter);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;
};
