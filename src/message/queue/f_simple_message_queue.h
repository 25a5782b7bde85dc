#pragma once

#include <QTimer>
#include <deque>
#include <memory>

#include "message/trn_drawer_message.h"

// What the queue hands its messages to: the board painter.
class FMessageQueueReader {
 public:
  virtual ~FMessageQueueReader() = default;
  // Once, when the queue starts reading.
  virtual void onStart() = 0;
  // Every message, one at a time, in arrival order.
  virtual void onDoingMessage(const TRNDrawerMessagePtr& message) = 0;
};

// The draw-message queue in front of the painter. A message that repeats the one waiting at the
// tail is merged into it or dropped, so that the pointer moves gathered before the reading loop
// runs reach the painter as one piece of work. The loop runs when a message is posted to an
// empty queue, as the next event of the thread; an idle queue runs no timer.
class FSimpleMessageQueue {
 public:
  // The longest a posted message waits for the reading loop (it runs as the next event).
  static constexpr int kIdleWaitMs = 20;

  // The reader must outlive the queue (the painter owns it).
  explicit FSimpleMessageQueue(FMessageQueueReader* painter);
  FSimpleMessageQueue(const FSimpleMessageQueue&) = delete;
  FSimpleMessageQueue& operator=(const FSimpleMessageQueue&) = delete;

  void addToQueue(const TRNDrawerMessagePtr& message);
  // Calls the reader's onStart and starts the reading loop; later calls do nothing.
  void startReading();
  // Hands every waiting message to the reader now, for a caller that reads what they change.
  // Inside the reading loop it does nothing: the loop takes them in this same pass.
  void drainNow();

  bool isRunning() const { return running_; }
  // Whether the reading loop is due to run (false on an idle board).
  bool isWakeScheduled() const { return wakeTimer_.isActive(); }
  // Messages waiting, head first.
  const std::deque<TRNDrawerMessagePtr>& pending() const { return queue_; }

 private:
  // Drains the queue, including what the painter posts meanwhile.
  void _loop();
  void handle(const TRNDrawerMessagePtr& message);

  std::deque<TRNDrawerMessagePtr> queue_;
  bool running_ = false;
  bool draining_ = false;
  TRNDrawerMessagePtr lastMessage_;
  FMessageQueueReader* painter_;
  QTimer wakeTimer_;
};
