#include "message/queue/f_simple_message_queue.h"

#include <QDebug>
#include <exception>

#include "message/trn_drawer_message_type.h"
#include "model/log.h"

FSimpleMessageQueue::FSimpleMessageQueue(FMessageQueueReader* painter) : painter_(painter) {
  wakeTimer_.setSingleShot(true);
  wakeTimer_.setInterval(0);
  QObject::connect(&wakeTimer_, &QTimer::timeout, [this] { _loop(); });
}

void FSimpleMessageQueue::addToQueue(const TRNDrawerMessagePtr& message) {
  if (!message) return;
  // Only a message still waiting at the tail may absorb the new one; one already handed to the
  // painter never does.
  if (queue_.empty() || !lastMessage_ || !lastMessage_->isSameMessage(*message)) {
    lastMessage_ = message;
    queue_.push_back(message);
    // Posted from outside the loop: wake it. Posts made while it drains join the same pass.
    if (running_ && !draining_ && !wakeTimer_.isActive()) wakeTimer_.start();
    return;
  }
  lastMessage_->combine(*message);
}

void FSimpleMessageQueue::startReading() {
  if (running_) return;
  if (painter_) painter_->onStart();
  running_ = true;
  _loop();
}

void FSimpleMessageQueue::drainNow() {
  if (draining_) return;
  wakeTimer_.stop();
  _loop();
}

void FSimpleMessageQueue::_loop() {
  if (!running_) return;
  // Messages posted by the painter while it handles one join this same pass.
  draining_ = true;
  while (!queue_.empty()) {
    const TRNDrawerMessagePtr message = queue_.front();
    queue_.pop_front();
    handle(message);
  }
  draining_ = false;
}

void FSimpleMessageQueue::handle(const TRNDrawerMessagePtr& message) {
  const std::string name = TRNDrawerMessageType::nameOf(message->type);
  qCDebug(wbVerbose).noquote() << "message queue: take message" << message->type;
  qCDebug(wbVerbose).noquote() << "message queue: type" << QString::fromStdString(name);
  if (!painter_) return;
  // A failing message ends only its own handling; the loop goes on with the next one.
  try {
    painter_->onDoingMessage(message);
  } catch (const std::exception& e) {
    qDebug().noquote() << "draw message" << QString::fromStdString(name) << "failed:" << e.what();
  } catch (...) {
    qDebug().noquote() << "draw message" << QString::fromStdString(name) << "failed";
  }
}
