#pragma once

#include <optional>

#include "action/f_action.h"
#include "graphic/f_graphic.h"
#include "page/f_page.h"

// Stands in for a drawing action class: holds a graphic of the one type given, or of any type.
class HoldingAction : public FAction {
 public:
  HoldingAction(const FPagePtr& page, int type, std::optional<int> graphicType = std::nullopt)
      : FAction(page), type_(type), graphicType_(graphicType) {}
  int getType() const override { return type_; }
  FGraphicPtr getGraphic() const override { return graphic; }
  bool setGraphic(const FGraphicPtr& g) override {
    if (!g || (graphicType_ && g->getType() != *graphicType_)) return false;
    graphic = g;
    return true;
  }
  FGraphicPtr graphic;

 private:
  int type_;
  std::optional<int> graphicType_;
};
