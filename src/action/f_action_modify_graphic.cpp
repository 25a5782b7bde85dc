#include "action/f_action_modify_graphic.h"

#include <algorithm>
#include <utility>

#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "page/f_page.h"

using T = TRNDrawerMessageType;

namespace {

std::optional<QRectF> withMargin(std::optional<QRectF> r) {
  if (r) *r = r->adjusted(-5, -5, 5, 5);
  return r;
}

void extend(std::optional<QRectF>& r, const QRectF& b) { r = r ? r->united(b) : b; }

}  // namespace

int FActionModifyGraphic::getType() const { return FActionType::action_modifygraphic; }

void FActionModifyGraphic::onStart(const FActionData&) {
  const auto p = getPage();
  // The places before the selection raised its graphics for the time being, so that undo puts
  // them back (a graphic's own index is stale once others moved).
  const auto order =
      p && p->graphicManager ? p->graphicManager->orderBeforeRaise() : FGraphicList();
  for (const auto& g : *graphics) {
    Json props = g->getProps();
    if (const auto at = FGraphicManager::stackPosition(order, g)) props["index"] = *at;
    priorProps[g->gid] = std::move(props);
  }
  sendTRNDrawerMessage(T::modifygraphic_start);
}

void FActionModifyGraphic::onDoing(const FActionData& data) {
  if (const auto* map = std::any_cast<FPropsMap>(&data)) {
    modifiedProps = *map;
  } else if (const auto* json = std::any_cast<Json>(&data); json && json->is_object()) {
    FPropsMap copy;
    for (const auto& [gid, props] : json->items()) {
      if (!props.is_object()) return;
      copy[gid] = props;
    }
    modifiedProps = std::move(copy);
  } else {
    return;
  }
  sendTRNDrawerMessage(T::modifygraphic_doing);
}

void FActionModifyGraphic::onEnd(const FActionData&) {
  if (modifiedProps.empty()) {
    removeFromHistory();
    return;
  }
  sendTRNDrawerMessage(T::modifygraphic_end);
}

void FActionModifyGraphic::onAsync() {
  if (modifiedProps.empty()) {
    removeFromHistory();
    return;
  }
  // A peer's change takes its place in the order now, in the log's turn: what the log brings
  // after it is filed as it arrives, before the painter gets to this change. The painter then
  // applies its props as a redo does.
  placeInLogTurn(modifiedProps);
  sendTRNDrawerMessage(T::modifygraphic_redo);
}

// A peer's undo or redo comes from the log as its change does, and is placed in the same turn.
void FActionModifyGraphic::onUndo() {
  if (fromPeer() && getPainter()) placeInLogTurn(priorProps);
  sendTRNDrawerMessage(T::modifygraphic_undo);
}

void FActionModifyGraphic::onRedo() {
  if (fromPeer() && getPainter()) placeInLogTurn(modifiedProps);
  sendTRNDrawerMessage(T::modifygraphic_redo);
}

void FActionModifyGraphic::placeInLogTurn(const FPropsMap& applied) {
  restoreOrder(applied);
  ++ordersPlaced_;
}

bool FActionModifyGraphic::takeOrderPlaced() {
  if (ordersPlaced_ == 0) return false;
  --ordersPlaced_;
  return true;
}

std::optional<QRectF> FActionModifyGraphic::applyModified() {
  std::optional<QRectF> r;
  for (const auto& g : *graphics) {
    extend(r, g->getBound());
    if (const auto it = modifiedProps.find(g->gid); it != modifiedProps.end())
      g->modify(it->second);
  }
  return r;
}

std::optional<QRectF> FActionModifyGraphic::updateDoing() { return withMargin(applyModified()); }

std::optional<QRectF> FActionModifyGraphic::updateEnd() {
  auto r = applyModified();
  if (selectedUI) extend(r, selectedUI->getBound());
  selectedUI.reset();
  return withMargin(r);
}

std::optional<QRectF> FActionModifyGraphic::updateUndo() {
  const bool placed = takeOrderPlaced();
  std::optional<QRectF> r;
  for (const auto& g : *graphics) {
    const auto it = priorProps.find(g->gid);
    if (it == priorProps.end()) continue;
    extend(r, g->getBound());
    applyTo(g, it->second);
  }
  if (!r) return r;
  if (!placed) restoreOrder(priorProps);
  return withMargin(r);
}

std::optional<QRectF> FActionModifyGraphic::updateRedo() {
  std::optional<QRectF> r;
  for (const auto& g : *graphics) {
    if (const auto it = modifiedProps.find(g->gid); it != modifiedProps.end())
      applyTo(g, it->second);
    extend(r, g->getBound());
  }
  if (!takeOrderPlaced()) restoreOrder(modifiedProps);
  return withMargin(r);
}

void FActionModifyGraphic::refreshAfterLoadData() {
  if (graphics->empty()) return;
  for (const auto& g : *graphics) {
    if (const auto it = modifiedProps.find(g->gid); it != modifiedProps.end())
      applyTo(g, it->second);
  }
  restoreOrder(modifiedProps);
}

FPropsMap FActionModifyGraphic::applyColorToGraphics(const QColor& color) const {
  FPropsMap map;
  const QColor opaque(color.red(), color.green(), color.blue());
  for (const auto& g : *graphics) map[g->gid] = Json{{"color", Utils::colorToHex(opaque)}};
  return map;
}

FPropsMap FActionModifyGraphic::indexMap() const {
  const auto p = getPage();
  FPropsMap map;
  if (!p || !p->graphicManager) return map;
  int position = 0;
  for (const auto& g : p->graphicManager->mainList) {
    if (!FGraphicManager::isStacked(g)) continue;
    if (std::find(graphics->begin(), graphics->end(), g) != graphics->end()) {
      g->index = position;
      map[g->gid] = Json{{"index", position}};
    }
    ++position;
  }
  return map;
}

FPropsMap FActionModifyGraphic::applyTopToStack() {
  const auto p = getPage();
  if (graphics->empty() || !p || !p->graphicManager) return {};
  p->graphicManager->bringToFront(*graphics);
  p->graphicManager->clearRestoreFlags(*graphics);
  return indexMap();
}

FPropsMap FActionModifyGraphic::applyBackToStack() {
  const auto p = getPage();
  if (graphics->empty() || !p || !p->graphicManager) return {};
  p->graphicManager->sendToBack(*graphics);
  p->graphicManager->clearRestoreFlags(*graphics);
  return indexMap();
}

void FActionModifyGraphic::restoreOrder(const FPropsMap& applied) {
  const auto p = getPage();
  if (!p || !p->graphicManager) return;
  // Only graphics whose props carried a place move: the index of any other may be stale. The
  // place is the map's, not the graphic's: a text's own modify leaves its index alone.
  FGraphicList placed;
  for (const auto& g : *graphics) {
    const auto it = applied.find(g->gid);
    if (it == applied.end()) continue;
    const auto index = it->second.find("index");
    if (index == it->second.end() || !index->is_number_integer()) continue;
    const auto place = Utils::_convertNumber<int>(*index);
    if (!place) continue;
    g->index = *place;
    placed.push_back(g);
  }
  if (placed.empty()) return;
  // Another board's change comes from the log, before what this board still waits for there.
  const bool fromLog = fromPeer();
  // This board's waiting changes were placed again over it: they may now lie under or over
  // graphics far from this change's own.
  if (p->graphicManager->restoreOrder(placed, fromLog))
    postDrawMessage(std::make_shared<FSimpleDrawerMsg>(T::redraw, FDrawerData(p)));
}

void FActionModifyGraphic::applyTo(const FGraphicPtr& g, const Json& props) {
  const auto p = getPage();
  const auto color = props.find("color");
  if (color == props.end() || !fromPeer() || !p || !p->graphicManager) {
    g->modify(props);
    return;
  }
  // A peer's recolour comes from the log, before this board's recolours of g that wait there:
  // theirs stay in force. Its copies that wait there were taken after it, and take it too.
  FGraphicManager& manager = *p->graphicManager;
  if (manager.unloggedColours.logged(g.get(), *color)) {
    Json others = props;
    others.erase("color");
    g->modify(others);
    return;
  }
  g->modify(props);
  const Json recolour{{"color", *color}};
  bool recoloured = false;
  for (const auto& copy : manager.unloggedMoves.copiesOf(g.get())) {
    if (manager.unloggedColours.logged(copy.get(), *color)) continue;
    copy->modify(recolour);
    recoloured = true;
  }
  if (recoloured) postDrawMessage(std::make_shared<FSimpleDrawerMsg>(T::redraw, FDrawerData(p)));
}

void FActionModifyGraphic::sendTRNDrawerMessage(int type) {
  const auto self = weak_from_this().lock();
  if (!self) return;
  auto message = std::make_shared<FSimpleDrawerMsg>(type, FActionPtr(self));
  message->isRemoteMode = userInfo && (userInfo->isRemoteMode || userInfo->isCacheMsg);
  postDrawMessage(message);
}

void FActionModifyGraphic::removeFromHistory() {
  const auto p = getPage();
  const auto self = weak_from_this().lock();
  if (self && p && p->actionManager) p->actionManager->removeAction(self);
}
