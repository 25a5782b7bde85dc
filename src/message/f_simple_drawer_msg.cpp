/*
 * A draw message whose payload is one of several types held in a variant: each getter returns its
 * own alternative, or null when the message carries another. The two map helpers do the same for
 * an entry under a key.
 */
#include "message/f_simple_drawer_msg.h"

#include "message/trn_drawer_message_type.h"

bool FSimpleDrawerMsg::isSameMessage(const TRNDrawerMessage& other) const {
  const auto* o = dynamic_cast<const FSimpleDrawerMsg*>(&other);
  // Shared payloads compare by pointer: two maps with equal contents in separate objects count as
  // different.
  return o != nullptr && o->type == type && o->data == data;
}

void FSimpleDrawerMsg::combine(const TRNDrawerMessage& other) {
  if (type != TRNDrawerMessageType::drawpic) return;
  const auto intoMap = getMap();
  const auto fromMap = other.getMap();
  if (!intoMap || !fromMap) return;
  const auto fromIt = fromMap->find("g");
  const auto intoIt = intoMap->find("g");
  if (fromIt == fromMap->end() || intoIt == intoMap->end()) return;
  auto* target = std::get_if<FDrawerGraphicList>(&intoIt->second);
  const auto* source = std::get_if<FDrawerGraphicList>(&fromIt->second);
  // Appends in order, so two graphics here and three there make five. The map is changed in place,
  // and whoever else holds it sees the longer list.
  if (target && source) target->insert(target->end(), source->begin(), source->end());
}

std::shared_ptr<FAction> FSimpleDrawerMsg::getAction() const {
  const auto* p = std::get_if<std::shared_ptr<FAction>>(&data);
  return p ? *p : nullptr;
}

std::shared_ptr<FPage> FSimpleDrawerMsg::getPage() const {
  const auto* p = std::get_if<std::shared_ptr<FPage>>(&data);
  return p ? *p : nullptr;
}

std::shared_ptr<FDrawerMap> FSimpleDrawerMsg::getMap() const {
  const auto* p = std::get_if<std::shared_ptr<FDrawerMap>>(&data);
  return p ? *p : nullptr;
}

std::shared_ptr<FDrawerActionList> FSimpleDrawerMsg::getList() const {
  const auto* p = std::get_if<std::shared_ptr<FDrawerActionList>>(&data);
  return p ? *p : nullptr;
}

std::shared_ptr<FPage> drawerMapPage(const FDrawerMap& map, const std::string& key) {
  const auto it = map.find(key);
  if (it == map.end()) return nullptr;
  const auto* p = std::get_if<std::shared_ptr<FPage>>(&it->second);
  return p ? *p : nullptr;
}

// A missing key and an entry of another type both give an empty list. Otherwise the list is
// copied, so adding to the result leaves the map as it was.
FDrawerActionList drawerMapActions(const FDrawerMap& map, const std::string& key) {
  const auto it = map.find(key);
  if (it == map.end()) return {};
  const auto* p = std::get_if<FDrawerActionList>(&it->second);
  return p ? *p : FDrawerActionList{};
}
