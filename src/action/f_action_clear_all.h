#pragma once

#include <optional>
#include <vector>

#include "action/f_action.h"
#include "action/f_clear_all_enum.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic.h"

// Hides, in one undoable step, the shown graphics of a page that its scope selects.
class FActionClearAll : public FAction {
 public:
  explicit FActionClearAll(const std::shared_ptr<FPage>& page) : FAction(page) {}

  int getType() const override;

  // Selects the graphics (the drawing order, then the name labels).
  void onStart(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;
  void release() override {
    graphics.clear();
    hidden_.clear();
  }

  std::optional<QRectF> updateEnd() override;
  void applyAcceptedEdit() override { updateEnd(); }
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }

  // The union of the graphics' bounds grown by 5; none for an empty list.
  std::optional<QRectF> dirtyArea() const;

  std::vector<FGraphicPtr> graphics;
  FClearAllEnum clearType = FClearAllEnum::selfType;

 private:
  FHiddenGraphics hidden_;
  void post(int type);
};
