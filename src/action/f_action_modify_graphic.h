#pragma once

#include <QColor>
#include <map>
#include <optional>
#include <string>

#include "action/f_action.h"
#include "action/f_action_select.h"
#include "graphic/f_graphic_selected.h"
#include "model/json_types.h"

// Graphic id -> property map.
using FPropsMap = std::map<std::string, Json>;

// Changes properties of graphics (colour, place in the drawing order) as one undoable step:
// the properties before the change are recorded, the change is a map applied through modify.
class FActionModifyGraphic : public FAction {
 public:
  explicit FActionModifyGraphic(const std::shared_ptr<FPage>& page) : FAction(page) {}

  int getType() const override;

  // Records every graphic's properties.
  void onStart(const FActionData& data) override;
  // Takes an FPropsMap (or a Json object of objects); any other value does nothing.
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onAsync() override;
  void onUndo() override;
  void onRedo() override;

  std::optional<QRectF> updateDoing() override;
  std::optional<QRectF> updateEnd() override;
  std::optional<QRectF> updateUndo() override;
  std::optional<QRectF> updateRedo() override;

  // {gid: {"color": "#RRGGBB"}} for every graphic; changes nothing by itself.
  FPropsMap applyColorToGraphics(const QColor& color) const;
  // Move the graphics to the top / bottom for good; {gid: {"index": new position}}.
  FPropsMap applyTopToStack();
  FPropsMap applyBackToStack();
  void setToModifiedMap(const FPropsMap& map) { modifiedProps = map; }
  // Applies the change after a load, order included.
  void refreshAfterLoadData();
  void applyAcceptedEdit() override { refreshAfterLoadData(); }

  // The selection's own list for a local action.
  FGraphicListPtr graphics = std::make_shared<FGraphicList>();
  FPropsMap priorProps;
  FGraphicSelectedPtr selectedUI;
  FPropsMap modifiedProps;

 private:
  std::optional<QRectF> applyModified();
  // Applies props to g, a peer's as the log orders it before this board's waiting changes.
  void applyTo(const FGraphicPtr& g, const Json& props);
  FPropsMap indexMap() const;
  void restoreOrder(const FPropsMap& applied);
  void sendTRNDrawerMessage(int type);
  void removeFromHistory();
  // Places a peer's live change, undo or redo in the order on arrival; the painter's replay of it
  // then applies the props alone. The painter replays them in the order they were placed.
  void placeInLogTurn(const FPropsMap& applied);
  bool takeOrderPlaced();
  int ordersPlaced_ = 0;
};

using FActionModifyGraphicPtr = std::shared_ptr<FActionModifyGraphic>;
