#pragma once

#include <QSizeF>
#include <optional>
#include <vector>

#include "action/f_action.h"
#include "action/f_hidden_graphics.h"
#include "action/f_transform_replayable.h"
#include "graphic/f_graphic.h"
#include "model/matrix4.h"

// Places copies of graphics shifted from their sources by a fixed offset, as one undoable step.
// The offset is kept as a fraction of the drawer size so that a resize can place them again.
class FActionCopy : public FAction, public FTransformReplayable {
 public:
  explicit FActionCopy(const std::shared_ptr<FPage>& page);

  int getType() const override;

  // Clones each source (kinds without a clone are skipped) into the page, authored by the action's
  // author.
  void setCopyList(const std::vector<FGraphicPtr>& sources);
  // Copies read from a peer: moved by the stored offset; they join the page with
  // addCopiesToPage once the action is accepted.
  void justSetCopyList(const std::vector<FGraphicPtr>& copies);
  void addCopiesToPage();
  // Moves every copy by the offset in board pixels.
  void moveCopies(double dx, double dy);
  // How a copy lies over its source: the stored offset in board pixels.
  Matrix4 offsetMatrix() const;

  void onStart(const FActionData& data) override;
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;
  void release() override;
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }

  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  std::optional<QRectF> dirtyArea() const;

  void resetTransformState() override;
  void updateFrame4CanvasSizeChanged() override;
  std::optional<uint64_t> appliedOrder() const override { return appliedOrder_; }

  // A copy's id holds its source's id before the last "_c_"; none for an id without one.
  static std::optional<std::string> sourceIdOf(const std::string& copyId);
  // The graphic of the action's page that `copy` was taken from, if the page holds it.
  FGraphicPtr sourceOf(const FGraphicPtr& copy) const;

  std::vector<FGraphicPtr> copyList;
  double offsetRatioX = -1;
  double offsetRatioY = -1;
  QSizeF canvasSize;

 private:
  void sendTRNDrawerMessage(int type);
  std::optional<QRectF> setShown(bool shown);

  // A redo shows again only the copies its undo hid, not one another member deleted before.
  FHiddenGraphics hidden_;
  std::optional<uint64_t> appliedOrder_;
  // Set by a reset the replay did not follow with a placement (the copy was undone then).
  bool needsPlacement_ = false;
};

using FActionCopyPtr = std::shared_ptr<FActionCopy>;
