/*
 * Stands in for the painter so that a test can read back what was posted: requestDraw only
 * appends, nothing is run, and the getters filter that one list in posting order.
 */
#pragma once

#include <memory>
#include <vector>

#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message.h"

// A painter that only records what is posted to it, in order.
class RecordingDrawRequester : public FDrawRequester {
 public:
  void requestDraw(std::shared_ptr<TRNDrawerMessage> message) override {
    messages.push_back(std::move(message));
  }

  std::vector<int> types() const {
    std::vector<int> out;
    for (const auto& m : messages) out.push_back(m->type);
    return out;
  }

  // Messages of other classes are skipped, while those of a class derived from T are kept. The
  // pointers share ownership, so they outlive clear().
  template <typename T>
  std::vector<std::shared_ptr<T>> messagesOf() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& m : messages)
      if (auto t = std::dynamic_pointer_cast<T>(m)) out.push_back(t);
    return out;
  }

  std::vector<std::shared_ptr<FSimpleDrawerMsg>> simpleOfType(int type) const {
    std::vector<std::shared_ptr<FSimpleDrawerMsg>> out;
    for (const auto& m : messagesOf<FSimpleDrawerMsg>())
      if (m->type == type) out.push_back(m);
    return out;
  }

  void clear() { messages.clear(); }

  std::vector<std::shared_ptr<TRNDrawerMessage>> messages;
};
