#pragma once

#include <QPointF>
#include <QRectF>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "action/f_action.h"
#include "action/f_hidden_graphics.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_text.h"

// One typed text placed on a page. Created finished: its start positions the text and ends the
// action at once, so that it enters the history and goes to the peers like any drawing. Undo and
// redo hide and show the text.
class FActionDrawText : public FAction {
 public:
  // What start is given: "start" is the text's top-left corner, normalised.
  using StartData = std::map<std::string, QPointF>;

  explicit FActionDrawText(const std::shared_ptr<FPage>& page);

  int getType() const override;

  void onStart(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;
  void onRedo() override;
  void onAsync() override;

  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;

  std::shared_ptr<FGraphic> getGraphic() const override { return textGraphic; }
  FHiddenGraphics* hiddenGraphics() override { return &hidden_; }
  // A peer's message names the graphic; only a text is taken.
  bool setGraphic(const std::shared_ptr<FGraphic>& graphic) override {
    auto text = std::dynamic_pointer_cast<FGraphicText>(graphic);
    if (!text) return false;
    textGraphic = std::move(text);
    return true;
  }

  void sendTRNDrawerMessage(int code);

  FGraphicTextPtr textGraphic;
  FGraphicNameLabelPtr nameLabel;

 private:
  std::optional<QRectF> showText(bool shown);
  FHiddenGraphics hidden_;
  // A label for the author at a normalised point, owned by the text; none when refused.
  FGraphicNameLabelPtr requestNameLabel(QPointF start);
};

using FActionDrawTextPtr = std::shared_ptr<FActionDrawText>;
