#pragma once

#include <QRectF>
#include <optional>

#include "painter/f_action_drawer/f_action_normal_drawer.h"

class FActionRectErasure;

// The rectangle eraser's drawer. Graphics hidden by the sweep disappear from the cache picture
// at each doing step; the frame draws the eraser outline live on top. Every change redraws only
// the area it touched.
class FActionRectErasureDrawer : public FActionNormalDrawer {
 public:
  explicit FActionRectErasureDrawer(FWhiteboardPainterInterface* painter);

 protected:
  FActionPtr actionOfMessage(const TRNDrawerMessage& message) const override;
  std::optional<QRectF> runHook(const FDrawerPhase& phase, FAction& action) override;
  void redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                   const std::optional<QRectF>& area) override;

 private:
  // Redraws the cache inside the area (and whatever the engines hid meanwhile).
  void rebuildArea(FActionRectErasure& action, std::optional<QRectF> area);
};
