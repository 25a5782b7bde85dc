#pragma once

#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "action/f_action.h"
#include "graphic/f_graphic.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message.h"
#include "painter/f_drawer_type.h"
#include "painter/f_whiteboard_painter_interface.h"

// One row of a drawer's table: what a message code runs.
struct FDrawerPhase {
  int code = 0;
  // Logged when the code arrives (to the verbose log for steps that come often); none: silent.
  const char* logText = nullptr;
  bool verbose = false;
  // The action's hook; none: the row runs no hook.
  std::optional<QRectF> (FAction::*hook)() = nullptr;
  // The redraw task the row ends with; none: the row ends with its hook.
  std::optional<FDrawerType> redraw = std::nullopt;
  // Without an area from the hook the row stops before the redraw.
  bool needsArea = true;
};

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
  // A picture this drawer started on the workers is not in the cache yet.
  virtual bool drawsOnWorkers() const { return false; }

  // Runs the phase of the message's code; a listed code without a phase does nothing. By default
  // the row of the drawer's table: its log line, its hook on actionOfMessage's action, then
  // redrawPhase.
  virtual void doingWithMessage(const TRNDrawerMessagePtr& message);

  // Records the cache picture anew from the action's page: background, graphics, name labels.
  void drawToCacheLayer(const FActionPtr& action);
  // Draws the page's name labels, then the graphic, over the current cache picture.
  void drawNameLabelToCacheLayer(const FActionPtr& action, const FGraphicPtr& graphic = nullptr);
  // A graphic just committed: drawn over the cache picture when it tops the drawing order, else
  // recorded again where it lies; the name labels over everything in either case.
  void drawCommittedToCacheLayer(const FActionPtr& action, const FGraphicPtr& graphic);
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
  // The drawer's table; its codes become the drawer's codes.
  void setPhases(std::vector<FDrawerPhase> phases);
  // The action the message carries for this drawer's table; none drops the message.
  virtual FActionPtr actionOfMessage(const TRNDrawerMessage& message) const;
  // Runs the row's hook on the action.
  virtual std::optional<QRectF> runHook(const FDrawerPhase& phase, FAction& action);
  // The row's cache and view update after its hook; area as the hook reported it. By default the
  // action's graphics are recorded again where they lie and the row's redraw task is queued.
  virtual void redrawPhase(const FDrawerPhase& phase, const FActionPtr& action,
                           const std::optional<QRectF>& area);
  // The graphics redrawPhase records again by default.
  virtual const std::vector<FGraphicPtr>* graphicsOf(const FAction& action) const;
  // Queues the view's redraw task.
  void queueRedraw(FDrawerType kind, const FGraphicPtr& graphic) const;

  std::vector<int> codes;

 private:
  std::vector<FDrawerPhase> phases_;
};
