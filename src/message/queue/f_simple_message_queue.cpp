#include "message/queue/f_simple_message_queue.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "message/f_simple_drawer_msg.h"
#include "message/trn_copy_msg.h"
#include "message/trn_drawer_draw_trace_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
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
  merge(*lastMessage_, *message);
}

void FSimpleMessageQueue::merge(TRNDrawerMessage& last, const TRNDrawerMessage& message) {
  using T = TRNDrawerMessageType;
  switch (last.type) {
    case T::drawtrace_drawing: {
      auto* into = dynamic_cast<TRNDrawerDrawTraceMsg*>(&last);
      const auto* from = dynamic_cast<const TRNDrawerDrawTraceMsg*>(&message);
      if (!into || !from || from->traces.empty()) return;
      auto& list = into->traces;
      if (std::find(list.begin(), list.end(), from->traces.front()) != list.end()) return;
      list.insert(list.end(), from->traces.begin(), from->traces.end());
      return;
    }
    case T::fpage_change: {
      auto* into = dynamic_cast<TRNPageMsg*>(&last);
      const auto* from = dynamic_cast<const TRNPageMsg*>(&message);
      if (into && from) into->setNewPage(from->getNewPage());
      return;
    }
    case T::drawpic: {
      const auto* into = dynamic_cast<FSimpleDrawerMsg*>(&last);
      const auto* from = dynamic_cast<const FSimpleDrawerMsg*>(&message);
      const auto intoMap = into ? into->getMap() : nullptr;
      const auto fromMap = from ? from->getMap() : nullptr;
      if (!intoMap || !fromMap) return;
      const auto fromIt = fromMap->find("g");
      const auto intoIt = intoMap->find("g");
      if (fromIt == fromMap->end() || intoIt == intoMap->end()) return;
      auto* target = std::get_if<FDrawerGraphicList>(&intoIt->second);
      const auto* source = std::get_if<FDrawerGraphicList>(&fromIt->second);
      if (target && source) target->insert(target->end(), source->begin(), source->end());
      return;
    }
    case T::copy_end: {
      const auto* into = dynamic_cast<TRNCopyMsg*>(&last);
      const auto* from = dynamic_cast<const TRNCopyMsg*>(&message);
      const auto intoList = into ? into->getList() : nullptr;
      const auto fromList = from ? from->getList() : nullptr;
      if (intoList && fromList)
        intoList->insert(intoList->end(), fromList->begin(), fromList->end());
      return;
    }
    default:
      last.combine(message);
  }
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
