#pragma once

#include <optional>
#include <vector>

#include "action/f_action.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic.h"

// Hides a list of graphics; undo shows them again. With isDeleteGraphic (the name-label
// checker's retirement) the graphics also leave the page's store and the action its history.
class FActionDelete : public FAction {
 public:
  explicit FActionDelete(const std::shared_ptr<FPage>& page) : FAction(page) {}

  int getType() const override;

  // Reads "isDeleteGraphic" of a Json map, when one is given.
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;

  std::optional<QRectF> updateStart() override;
  std::optional<QRectF> updateEnd() override;
  void applyAcceptedEdit() override { updateEnd(); }
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  // A label retirement is applied but never enters the history.
  bool entersHistory() const override { return !isDeleteGraphic; }
  bool awaitsCommit() const override { return graphics.empty(); }
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }

  void setGraphics(std::vector<FGraphicPtr> list) { graphics = std::move(list); }
  // The union of the graphics' bounds grown by 5 on every side; none for an empty list.
  std::optional<QRectF> dirtyArea() const;

  bool isDeleteGraphic = false;
  // A copy of the caller's list: clearing a selection afterwards must not empty the deletion.
  std::vector<FGraphicPtr> graphics;

 private:
  void post(int type);
  void removeFromHistory();
  FHiddenGraphics hidden_;
};
