#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>

#include "action/f_action.h"
#include "action/f_action_select.h"
#include "action/f_transform_replayable.h"
#include "graphic/f_graphic.h"
#include "model/matrix4.h"

// The kind of a transform step; the position is the code peers exchange.
enum class TransformType { translate, scale, rotate, none };

int toCode(TransformType type);
// none for any code outside the table.
TransformType transformTypeFromCode(int code);
// "TransformType." followed by the value's name.
std::string toString(TransformType type);

// Moves, scales or rotates the selected graphics as one undoable step. The gesture feeds
// incremental matrices; the painter applies the increments that arrived since its last step.
// Text graphics follow a move but are left out of every scale and rotation.
class FActionTransformGraphic : public FAction, public FTransformReplayable {
 public:
  explicit FActionTransformGraphic(const std::shared_ptr<FPage>& page);

  int getType() const override;

  // Any other kind of frame leaves the current one.
  void setSelectedUI(const FGraphicPtr& value);
  // The frame's centre, (0, 0) without a frame.
  QPointF getCenter() const;
  // The selection's own list: the transform follows what the selection holds.
  void setGraphics(FGraphicListPtr list) { graphics = list ? std::move(list) : graphics; }

  void onStart(const FActionData& data) override;
  // Takes a Matrix4; any other value does nothing.
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onAsync() override;
  void onUndo() override;
  void onRedo() override;

  std::optional<QRectF> updateStart() override;
  std::optional<QRectF> updateDoing() override;
  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  std::optional<QRectF> updateInvalidate() override;

  // Applies the pending step at once, without the painter (replay of a whole history).
  void transform4Async();
  void applyAcceptedEdit() override { transform4Async(); }
  void makeRelativeTransformMatrix();
  // A relative matrix that is not finite is refused: nothing will be applied.
  void makeAbsoluteTransformMatrix();
  void setTransformMatrix(const Matrix4& m) { absoluteMatrix = m; }
  // Refuses (false) a matrix with an entry that is not finite.
  bool setRelativeTransformMatrix(const Matrix4& m);

  void resetTransformState() override;
  void updateFrame4CanvasSizeChanged() override;
  std::optional<uint64_t> appliedOrder() const override { return appliedOrder_; }

  // Drawer width and height; on an infinite canvas scaled by canvasSize / the shared screen size.
  PixelScale scaleFactors() const;
  // Whether the action leaves g as it is (the text rule).
  bool skips(const FGraphicPtr& g) const;

  FGraphicSelectedPtr selectedUI;
  std::optional<QRectF> startRect;
  std::optional<QRectF> lastDirtyRect;
  Matrix4 stepMatrix;
  std::optional<Matrix4> absoluteMatrix;
  Matrix4 relativeMatrix;
  FGraphicListPtr graphics = std::make_shared<FGraphicList>();
  TransformType transformType = TransformType::none;
  QSizeF canvasSize;

 private:
  // Applies m to every graphic (text rule); the union of their bounds afterwards. In log order,
  // a peer's m goes under this board's moves that the log does not hold yet.
  std::optional<QRectF> applyToGraphics(const Matrix4& m, bool finish, bool inLogOrder = true);
  // Made on this board, or loaded from one of its own messages.
  bool isOwn() const;
  std::optional<QRectF> applyWhole(const Matrix4& m);
  // The relative form computed for the present screen size.
  void refreshRelativeForm();
  void markApplied() { appliedOrder_ = nextAppliedOrder(); }
  void post(int type);
  void removeFromHistory();

  std::optional<uint64_t> appliedOrder_;
};

using FActionTransformGraphicPtr = std::shared_ptr<FActionTransformGraphic>;
