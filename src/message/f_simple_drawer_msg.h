#pragma once

#include <memory>
#include <string>
#include <variant>

#include "message/trn_drawer_message.h"

// The payload of a plain message. Maps and lists are held by pointer: two payloads are equal only
// when they are the same object.
using FDrawerData = std::variant<std::monostate, std::shared_ptr<FAction>, std::shared_ptr<FPage>,
                                 std::shared_ptr<FDrawerMap>, std::shared_ptr<FDrawerActionList>>;

// A draw message with one optional payload: an action, a page, a map or a list.
class FSimpleDrawerMsg : public TRNDrawerMessage {
 public:
  explicit FSimpleDrawerMsg(int type, FDrawerData data = {})
      : TRNDrawerMessage(type), data(std::move(data)) {}

  const FDrawerData& getData() const { return data; }
  // Same type and the very same payload object (two messages without payload match).
  bool isSameMessage(const TRNDrawerMessage& other) const override;
  // "drawpic": appends the other's "g" graphics to this one's.
  void combine(const TRNDrawerMessage& other) override;

  // The payload when it is of that kind, else empty.
  std::shared_ptr<FAction> getAction() const override;
  std::shared_ptr<FPage> getPage() const override;
  std::shared_ptr<FDrawerMap> getMap() const override;
  std::shared_ptr<FDrawerActionList> getList() const override;

  FDrawerData data;
};

// The entry of a message map when it is of that kind, else empty.
std::shared_ptr<FPage> drawerMapPage(const FDrawerMap& map, const std::string& key);
FDrawerActionList drawerMapActions(const FDrawerMap& map, const std::string& key);
