#pragma once

#include <memory>
#include <vector>

#include "action/f_action.h"
#include "graphic/f_graphic.h"
#include "message/trn_drawer_message.h"
#include "painter/f_drawer_type.h"
#include "painter/f_whiteboard_painter_interface.h"

// Base of the drawers: each takes the draw messages of one kind of action, runs the action's
// painter-side hook, brings the cache picture up to date and queues a redraw task.
class FActionNormalDrawer {
 public:
  // The painter owns its drawers and outlives them.
  explicit FActionNormalDrawer(FWhiteboardPainterInterface* painter) : whiteboardPainter(painter) {}
  virtual ~FActionNormalDrawer() = default;
  FActionNormalDrawer(const FActionNormalDrawer&) = delete;
  FActionNormalDrawer& operator=(const FActionNormalDrawer&) = delete;

  // Whether the code is one of this drawer's; a listed code never reaches the painter's own table.
  bool handles(int code) const;
  const std::vector<int>& handledCodes() const { return codes; }

  // Runs the phase of the message's code; a listed code without a phase does nothing.
  virtual void doingWithMessage(const TRNDrawerMessagePtr& message) { (void)message; }

  // Records the cache picture anew from the action's page: background, graphics, name labels.
  void drawToCacheLayer(const FActionPtr& action);
  // Draws the page's name labels, then the graphic, over the current cache picture.
  void drawNameLabelToCacheLayer(const FActionPtr& action, const FGraphicPtr& graphic = nullptr);
  // After graphics of the action's page moved, changed or left it: records again where they were,
  // where they are and the area, then queues the view's redraw task of that kind.
  void redrawGraphicsInCacheLayer(const FActionPtr& action,
                                  const std::vector<FGraphicPtr>& graphics, const QRectF& area,
                                  FDrawerType kind);
  // After the graphic was hidden or shown again; area as the action's hook reports it.
  void updateVisibilityInCacheLayer(const FActionPtr& action, const FGraphicPtr& graphic,
                                    const QRectF& area);

  FWhiteboardPainterInterface* whiteboardPainter;

 protected:
  std::vector<int> codes;
};
