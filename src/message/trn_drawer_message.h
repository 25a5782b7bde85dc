#pragma once

#include <memory>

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

  int type;
  // Set by the sender for messages of a remote author or a cached replay.
  bool isRemoteMode = false;
};

using TRNDrawerMessagePtr = std::shared_ptr<TRNDrawerMessage>;
