#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "model/json_types.h"
#include "plugins/host_messenger.h"
#include "plugins/method_channel.h"
#include "plugins/pelorin_plugin.h"
#include "tests/plugins/in_process_host_transport.h"

// A left-button mouse event sent straight to the widget, as a user's press, drag or release
// arrives; `ms` is the event's timestamp (the gestures read speed from it).
inline void sendLeftMouse(QWidget* w, QEvent::Type type, QPointF pos,
                          std::optional<quint64> ms = std::nullopt) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, pos, w->mapToGlobal(pos),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  if (ms) e.setTimestamp(*ms);
  QApplication::sendEvent(w, &e);
}

// A press and a release at one place.
inline void clickLeftMouse(QWidget* w, QPointF pos) {
  sendLeftMouse(w, QEvent::MouseButtonPress, pos);
  sendLeftMouse(w, QEvent::MouseButtonRelease, pos);
}

// The host at the other end of the board's channel, in this process: the board's messenger and
// this one are linked and open.
struct InProcessHost {
  InProcessHost() {
    auto [board, hostEnd] = InProcessHostTransport::makePair();
    boardEnd = board;
    HostMessenger::instance().setTransport(boardEnd);
    messenger.setTransport(hostEnd);
    hostEnd->open();
  }

  std::shared_ptr<InProcessHostTransport> boardEnd;
  HostMessenger messenger;
};

// The same, with the plug-in's channel open on the host's side, as the host calls the board.
struct InProcessHostWithChannel : InProcessHost {
  // A host call: {"type", "message"} as the host sends it.
  void call(const std::string& type, const std::string& message) {
    channel.invokeMethod("call", Json{{"type", type}, {"message", message}});
  }

  MethodChannel channel{PelorinPlugin::kChannelName, messenger};
};
