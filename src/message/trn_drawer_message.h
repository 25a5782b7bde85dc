#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class FAction;
class FPage;
class FGraphic;

using FDrawerActionList = std::vector<std::shared_ptr<FAction>>;
using FDrawerGraphicList = std::vector<std::shared_ptr<FGraphic>>;
// An entry of a message map, such as "actions", "p", "old", "new" or "g".
using FDrawerValue = std::variant<std::monostate, std::shared_ptr<FAction>, std::shared_ptr<FPage>,
                                  FDrawerActionList, FDrawerGraphicList>;
using FDrawerMap = std::map<std::string, FDrawerValue>;

// Base of every draw message: a type code (TRNDrawerMessageType) and the remote flag. A message
// refers to its action, page or map rather than copying drawing data, so that the painter reads
// the latest state when it takes the message and a merged or dropped repeat loses nothing.
class TRNDrawerMessage {
 public:
  explicit TRNDrawerMessage(int type) : type(type) {}
  virtual ~TRNDrawerMessage() = default;
  TRNDrawerMessage(const TRNDrawerMessage&) = delete;
  TRNDrawerMessage& operator=(const TRNDrawerMessage&) = delete;

  // Asked of the message queued last about a newly posted one: whether both describe the same
  // work, so the queue may fold the new one into this one.
  virtual bool isSameMessage(const TRNDrawerMessage& other) const = 0;
  // Folds a matched message into this one; kinds that gather work (strokes, pictures, copies,
  // page changes) override it, the others drop the repeat.
  virtual void combine(const TRNDrawerMessage& other) { (void)other; }

  // The payload of a plain message (FSimpleDrawerMsg) when it is of that kind; empty for every
  // other message.
  virtual std::shared_ptr<FAction> getAction() const { return nullptr; }
  template <typename T>
  std::shared_ptr<T> getActionAs() const {
    return std::dynamic_pointer_cast<T>(getAction());
  }
  virtual std::shared_ptr<FPage> getPage() const { return nullptr; }
  virtual std::shared_ptr<FDrawerMap> getMap() const { return nullptr; }
  virtual std::shared_ptr<FDrawerActionList> getList() const { return nullptr; }

  int type;
  // Set by the sender for messages of a remote author or a cached replay.
  bool isRemoteMode = false;
};

using TRNDrawerMessagePtr = std::shared_ptr<TRNDrawerMessage>;
