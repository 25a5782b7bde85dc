#pragma once

#include <memory>

#include "action/f_action_draw_shapes.h"
#include "painter/f_action_drawer/f_action_normal_drawer.h"
#include "painter/f_drawer_type.h"

// The drawer of one shape tool: live drawing while dragged (start and doing leave the cache
// picture alone), the finished shape appended to it at the end, the picture recorded again after
// undo, redo and invalidate, the page's name labels appended when one is added.
class FActionShapeDrawer : public FActionNormalDrawer {
 public:
  FActionShapeDrawer(FWhiteboardPainterInterface* painter, const FShapeActionCodes& codes);

  void doingWithMessage(const TRNDrawerMessagePtr& message) override;

  void doingWithDrawLineStart(FActionDrawShape& action);
  void doingWithDrawLineDoing(FActionDrawShape& action);
  void doingWithDrawLineEnd(FActionDrawShape& action);
  void doingWithDrawLineUndo(FActionDrawShape& action);
  void doingWithDrawLineRedo(FActionDrawShape& action);
  void doingWithDrawLineInvalidate(FActionDrawShape& action);
  void doingWithTraceDrawADDNameLabelMessage(FActionDrawShape& action);

 protected:
  // The message's action when the message is of this drawer's class.
  virtual std::shared_ptr<FActionDrawShape> actionOf(const TRNDrawerMessage& message) const = 0;
  // Called with the phase word before the phase runs.
  virtual void beforePhase(const char* phase) { (void)phase; }
  // Called after a redo recorded the picture again, before the redraw task.
  virtual void afterRedoRecorded() {}

 private:
  // The shape was hidden or shown again: the picture is recorded again where it stands.
  void updateCache(FActionDrawShape& action, const QRectF& area);
  void queueRedraw(FDrawerType type, const FGraphicPtr& graphic);

  const FShapeActionCodes codes_;
};

// The drawer of one action class A, which posts TRNDrawerActionMsg<A>.
template <typename A>
class FActionShapeDrawerOf : public FActionShapeDrawer {
 public:
  explicit FActionShapeDrawerOf(FWhiteboardPainterInterface* painter)
      : FActionShapeDrawer(painter, A::kCodes) {}

 protected:
  std::shared_ptr<FActionDrawShape> actionOf(const TRNDrawerMessage& message) const override {
    const auto* own = dynamic_cast<const typename A::Message*>(&message);
    return own ? own->getData().action : nullptr;
  }
};

// The drawers of the kinds that draw unlike the others (graphic/f_shape_kinds.h names the plain
// FActionShapeDrawerOf<A> for the rest): the arrow line logs its phases, the pentagon its redo.
class FActionArrowLineDrawer : public FActionShapeDrawerOf<FActionDrawArrowLine> {
 public:
  using FActionShapeDrawerOf::FActionShapeDrawerOf;

 protected:
  void beforePhase(const char* phase) override;
};
class FActionDrawPentagonDrawer : public FActionShapeDrawerOf<FActionDrawPentagon> {
 public:
  using FActionShapeDrawerOf::FActionShapeDrawerOf;

 protected:
  void afterRedoRecorded() override;
};
