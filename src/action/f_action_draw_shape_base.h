#pragma once

#include <QDebug>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "action/f_action.h"
#include "action/f_action_lock.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic_name_label.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/log.h"

// What the shape gestures hand to start and doing: "start", "end" (and for the triangle
// "middle"), normalised board points.
using FShapePointMap = std::map<std::string, QPointF>;

// The codes one shape action posts and answers to.
struct FShapeActionCodes {
  int actionType;
  int start;
  int doing;
  int end;
  int undo;
  int redo;
  int invalidate;
  int nameLabelAdd;
  // Debug text written before the code's name when posting; none for a silent member.
  const char* sendLog;
  // Whether the doing message is posted from inside the locked step that stores the points,
  // or right after asking for it.
  bool postsDoingInsideLock;
};

// Everything the ten shape drawing actions share: one drag becomes one shape. The UI-side hooks
// keep the drag's points and post the member's codes; the painter-side hooks apply the stored
// points to the shape under the action's lock and answer the area to repaint. Members differ only
// in their graphic, their codes and the rule that turns the points into geometry.
class FActionDrawShape : public FAction {
 public:
  FActionDrawShape(const std::shared_ptr<FPage>& page, const FShapeActionCodes& codes);

  int getType() const override { return codes.actionType; }

  void onStart(const FActionData& data) override;
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onInvalidate() override;
  void onAsync() override;

  std::optional<QRectF> updateStart() override;
  std::optional<QRectF> updateDoing() override;
  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  // Hides the shape like undo: the action has already taken it out of the page.
  std::optional<QRectF> updateInvalidate() override;
  // From the press to its end: a shape too small is dropped at the release, unsent.
  bool awaitsCommit() const override { return !state || *state == kStateDoing; }
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }

  // Posts one message of the member's own class with the code.
  virtual void sendTRNDrawerMessage(int code) = 0;
  // The shape under way goes on on `page` (the one that replaced its page, or its page started
  // over): it is being drawn there, with its author's name tag. Safe to repeat.
  void drawOnOn(const std::shared_ptr<FPage>& page);

  const FShapeActionCodes codes;
  std::optional<QPointF> startPoint;
  std::optional<QPointF> endPoint;
  FGraphicNameLabelPtr nameLabel;
  const std::shared_ptr<FActionLock> lock;

 protected:
  // Sets the shape's geometry from the press payload (which has "start" and "end").
  virtual void applyStart(const FShapePointMap& payload);
  // The member's rule: the shape's geometry for a drag from s to e.
  virtual void applyDrag(QPointF s, QPointF e) = 0;
  // Whether onStart keeps the press points (the line and the arrow line do not).
  virtual bool keepsStartPoints() const { return true; }
  // Inside the lock: takes the doing payload's points.
  virtual void storeDoingPoints(const FShapePointMap& payload);
  // Inside the lock: the stored points into the shape; by default when both are present.
  virtual void applyStoredPoints();
  // Rebuilds an outline that the graphic would otherwise rebuild only when drawn, so that its
  // bound is that of the new geometry.
  virtual void refreshOutline() {}

  void logSend(int code) const;

 private:
  // Runs the step under the lock, at once when it is free; a step that waits must not outlive
  // the action.
  void underLock(std::function<void(FActionDrawShape&)> step);
  std::optional<QRectF> boundOfShape() const;
  std::optional<QRectF> showShape(bool shown);
  FHiddenGraphics hidden_;
};

using FActionDrawShapePtr = std::shared_ptr<FActionDrawShape>;

// The graphic type code of the kind whose action is A, from its row in graphic/f_shape_kinds.h.
template <typename A>
int shapeGraphicTypeOf();

// One member: its graphic class G and its message class TRNDrawerActionMsg<Self>.
template <typename Self, typename G>
class FActionDrawShapeOf : public FActionDrawShape {
 public:
  using Graphic = G;
  using Message = TRNDrawerActionMsg<Self>;

  FActionDrawShapeOf(const std::shared_ptr<FPage>& page, const FShapeActionCodes& codes)
      : FActionDrawShape(page, codes) {}

  std::shared_ptr<FGraphic> getGraphic() const override { return shapeGraphic; }
  // A peer's message names the graphic; only one of the member's own class is taken.
  bool setGraphic(const std::shared_ptr<FGraphic>& graphic) override {
    auto shape = std::dynamic_pointer_cast<G>(graphic);
    if (!shape) return false;
    shapeGraphic = std::move(shape);
    return true;
  }

  void sendTRNDrawerMessage(int code) override {
    if (!getPainter()) return;
    const auto self = std::static_pointer_cast<Self>(weak_from_this().lock());
    if (!self) return;
    auto message = std::make_shared<Message>(code, self);
    message->isRemoteMode = userInfo && userInfo->isRemoteMode;
    logSend(code);
    postDrawMessage(message);
  }

  // Handed over by the gesture (or the loader) before start; owned by the page's store.
  std::shared_ptr<G> shapeGraphic;
};
