#pragma once

#include "painter/f_action_drawer/f_action_normal_drawer.h"

// Hides and shows again the graphics of a clear-all; the cache is recorded again where they lie.
class FActionClearAllDrawer : public FActionNormalDrawer {
 public:
  explicit FActionClearAllDrawer(FWhiteboardPainterInterface* painter);

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  const std::vector<FGraphicPtr>* graphicsOf(const FAction& action) const override;
  // Also retires the cleared name labels.
  void redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                   const std::optional<QRectF>& area) override;
};
