#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Applies and takes back property changes (colour, drawing order) and records where they show.
class FActionModifyGraphicDrawer : public FActionNormalDrawer {
 public:
  explicit FActionModifyGraphicDrawer(FWhiteboardPainterInterface* painter);

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  const std::vector<FGraphicPtr>* graphicsOf(const FAction& action) const override;
};
