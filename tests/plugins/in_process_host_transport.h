#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <utility>

#include "plugins/host_transport.h"

// Two linked transport ends in one process. What one end sends reaches the other end's handler
// in a later event-loop turn, as over a socket; nothing is delivered while either end is closed.
class InProcessHostTransport : public HostTransport {
 public:
  static std::pair<std::shared_ptr<InProcessHostTransport>, std::shared_ptr<InProcessHostTransport>>
  makePair() {
    auto a = std::make_shared<InProcessHostTransport>();
    auto b = std::make_shared<InProcessHostTransport>();
    a->peer_ = b;
    b->peer_ = a;
    return {a, b};
  }

  void open() override { open_ = true; }
  bool isOpen() const override { return open_ && !peer_.expired(); }
  bool send(const Json& message) override {
    if (!isOpen()) return false;
    ++sent;
    QTimer::singleShot(0, &context_, [peer = peer_, message] {
      if (auto p = peer.lock(); p && p->open_ && p->onMessage) p->onMessage(message);
    });
    return true;
  }
  void close() override {
    if (!open_) return;
    open_ = false;
    QTimer::singleShot(0, &context_, [peer = peer_] {
      if (auto p = peer.lock(); p && p->onClosed) p->onClosed();
    });
  }

  int sent = 0;

 private:
  std::weak_ptr<InProcessHostTransport> peer_;
  bool open_ = false;
  QObject context_;
};
