#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Hides and shows again the graphics of a deletion; the cache is recorded again where they lie.
class FActionDeleteDrawer : public FActionNormalDrawer {
 public:
  explicit FActionDeleteDrawer(FWhiteboardPainterInterface* painter);

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  const std::vector<FGraphicPtr>* graphicsOf(const FAction& action) const override;
};
