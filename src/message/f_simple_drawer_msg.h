#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "message/trn_drawer_message.h"

class FAction;
class FPage;
class FGraphic;

using FDrawerActionList = std::vector<std::shared_ptr<FAction>>;
using FDrawerGraphicList = std::vector<std::shared_ptr<FGraphic>>;
// An entry of a message map, such as "actions", "p", "old", "new" or "g".
using FDrawerValue = std::variant<std::monostate, std::shared_ptr<FAction>, std::shared_ptr<FPage>,
                                  FDrawerActionList, FDrawerGraphicList>;
using FDrawerMap = std::map<std::string, FDrawerValue>;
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
  std::shared_ptr<FAction> getAction() const;
  template <typename T>
  std::shared_ptr<T> getActionAs() const {
    return std::dynamic_pointer_cast<T>(getAction());
  }
  std::shared_ptr<FPage> getPage() const;
  std::shared_ptr<FDrawerMap> getMap() const;
  std::shared_ptr<FDrawerActionList> getList() const;

  FDrawerData data;
};

// The entry of a message map when it is of that kind, else empty.
std::shared_ptr<FPage> drawerMapPage(const FDrawerMap& map, const std::string& key);
FDrawerActionList drawerMapActions(const FDrawerMap& map, const std::string& key);
