#pragma once

#include <QPointF>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "action/collision_calculator_executor4_object.h"
#include "action/f_action.h"
#include "action/f_action_lock.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic_path_rect.h"
#include "graphic/f_graphic_round_rect.h"
#include "graphic/f_graphic_trace.h"

// The rectangle eraser: a rectangle centred on the pointer sweeps the page and hides the current
// user's graphics it touches, with their name labels; undo shows them again, redo hides them.
// The pointer side records points and rectangles (board pixels: view position minus the centring
// offsets); the painter side hands them to the hit-test engines, which run on the UI thread.
class FActionRectErasure : public FAction {
 public:
  explicit FActionRectErasure(const std::shared_ptr<FPage>& page);

  int getType() const override;

  // Whole pixels, truncated toward zero.
  void setErasureSize(double width, double height);
  // The eraser's rectangle centred on a board point.
  QRectF rectAround(QPointF p) const;

  void onStart(const FActionData& data) override;
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;

  std::optional<QRectF> updateStart() override;
  std::optional<QRectF> updateDoing() override;
  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateRectErasure();
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  // A received erasure without the painter's replay: its pieces join the page, what it erased
  // is hidden.
  void applyReceived();
  void applyAcceptedEdit() override { applyReceived(); }
  bool awaitsCommit() const override { return deletedGraphics.empty() && newGraphics.empty(); }
  FHiddenGraphics* hiddenGraphics() override { return &hidden; }

  // The sweep under way goes on on `page` (the one that replaced its page, or its page started
  // over): all it swept so far is tested again on what that page holds. Safe to repeat.
  void drawOnOn(const std::shared_ptr<FPage>& page);

  // What the engines hid since the last call (bounds grown by 5), for the drawer's repaint.
  std::optional<QRectF> takeErasedArea();
  void sendTRNDrawerMessage(int type);

  FGraphicRoundRectPtr cursorRect;
  int erasureHeight = 50;
  int erasureWidth = 70;
  std::vector<FGraphicPtr> newGraphics;
  std::vector<FGraphicPtr> deletedGraphics;
  // What of deletedGraphics this erasure took from view.
  FHiddenGraphics hidden;
  // What of newGraphics its undo took from view: a piece someone deleted meanwhile stays so.
  FHiddenGraphics hiddenPieces;
  FGraphicPathRectPtr pathRect;
  std::vector<QRectF> pendingRects;
  // Engines of trace groups 1, 2 and 0, then of the shapes and texts: the engine order.
  std::array<std::unique_ptr<CollisionCalculatorExecutor4Object>, 3> traceExecutors;
  std::array<std::vector<FGraphicTracePtr>, 3> traceGroups;
  std::unique_ptr<CollisionCalculatorExecutor4Object> shapeExecutor;
  std::vector<FGraphicPtr> shapeGraphics;
  std::vector<QPointF> pendingPoints;
  // What engines that gave way to new ones had hidden on the page the sweep goes on on.
  std::vector<FGraphicPtr> earlierHits;
  std::optional<QRectF> dirtyRect;
  std::optional<QPointF> lastPoint;
  const std::shared_ptr<FActionLock> lock;

 private:
  bool underLock(std::function<void(FActionRectErasure&)> step);
  static std::optional<QPointF> boardPointOf(const FActionData& data);
  void constructGraphics();
  // Partitions the page and starts the engines on it.
  void startEngines();
  // The engines in engine order; absent ones left out.
  std::vector<CollisionCalculatorExecutor4Object*> engines() const;
  // Hands every recorded rectangle to the engines and moves the outline to the last point.
  void drainPending(const QRectF& outline);
  void widenDirty(const QRectF& r);
  std::optional<QRectF> boundsOfLists() const;
};

using FActionRectErasurePtr = std::shared_ptr<FActionRectErasure>;
