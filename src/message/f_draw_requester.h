#pragma once

#include <memory>

class TRNDrawerMessage;

// What actions, pages and the history need of the board painter: somewhere to post draw messages.
class FDrawRequester {
 public:
  virtual ~FDrawRequester() = default;
  // Queues the message for drawing; a painter without its queue yet drops it.
  virtual void requestDraw(std::shared_ptr<TRNDrawerMessage> message) = 0;
};
