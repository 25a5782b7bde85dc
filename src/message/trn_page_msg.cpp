/*
 * Carries a page change as a map with an "old" and a "new" page, and folds a run of changes into
 * one message. Merging and reading use the same accessors, so both see the one map held as
 * payload.
 */
#include "message/trn_page_msg.h"

#include "message/trn_drawer_message_type.h"

TRNPageMsg::TRNPageMsg(int type, std::shared_ptr<FPage> oldPage, std::shared_ptr<FPage> newPage)
    : FSimpleDrawerMsg(type, std::make_shared<FDrawerMap>(FDrawerMap{
                                 {"old", std::move(oldPage)}, {"new", std::move(newPage)}})) {}

bool TRNPageMsg::isSameMessage(const TRNDrawerMessage& other) const {
  // Only a page message carries the "new" page the queue moves over.
  return other.type == TRNDrawerMessageType::fpage_change &&
         dynamic_cast<const TRNPageMsg*>(&other) != nullptr;
}

void TRNPageMsg::combine(const TRNDrawerMessage& other) {
  if (type != TRNDrawerMessageType::fpage_change) {
    FSimpleDrawerMsg::combine(other);
    return;
  }
  // Only "new" is taken over: A to B followed by B to C becomes A to C.
  if (const auto* from = dynamic_cast<const TRNPageMsg*>(&other)) setNewPage(from->getNewPage());
}

std::shared_ptr<FPage> TRNPageMsg::getOldPage() const {
  const auto map = getMap();
  return map ? drawerMapPage(*map, "old") : nullptr;
}

std::shared_ptr<FPage> TRNPageMsg::getNewPage() const {
  const auto map = getMap();
  return map ? drawerMapPage(*map, "new") : nullptr;
}

void TRNPageMsg::setNewPage(std::shared_ptr<FPage> page) {
  auto map = getMap();
  // Without a map a fresh one is made, and it must be stored as the payload too, because
  // getNewPage() reads the page back from there.
  if (!map) {
    map = std::make_shared<FDrawerMap>();
    data = map;
  }
  (*map)["new"] = std::move(page);
}
