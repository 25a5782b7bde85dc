#pragma once

#include "message/f_simple_drawer_msg.h"

// "fpage_change": the map {"old": page left or none, "new": page selected}.
class TRNPageMsg : public FSimpleDrawerMsg {
 public:
  TRNPageMsg(int type, std::shared_ptr<FDrawerMap> map) : FSimpleDrawerMsg(type, std::move(map)) {}
  TRNPageMsg(int type, std::shared_ptr<FPage> oldPage, std::shared_ptr<FPage> newPage);

  // Any page change matches: two changes in a row become one from the first "old" to the last
  // "new".
  bool isSameMessage(const TRNDrawerMessage& other) const override;
  void combine(const TRNDrawerMessage& other) override;

  std::shared_ptr<FPage> getOldPage() const;
  std::shared_ptr<FPage> getNewPage() const;
  void setNewPage(std::shared_ptr<FPage> page);
};
