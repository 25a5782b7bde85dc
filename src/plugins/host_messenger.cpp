/*
 * Routes JSON envelopes between one transport and the channels registered by name. Once a
 * transport is set and opened, incoming envelopes pass through dispatch() to the channel they
 * name, and send() carries outgoing ones. When the link ends, closed() tells the channels first
 * and the onClosed hook last.
 */
#include "plugins/host_messenger.h"

#include <QDebug>

#include "plugins/local_socket_host_transport.h"
#include "plugins/method_channel.h"

HostMessenger& HostMessenger::instance() {
  static HostMessenger messenger;
  return messenger;
}

void HostMessenger::resetForTests() {
  HostMessenger& m = instance();
  m.setTransport(nullptr);
  m.onClosed = nullptr;
}

HostMessenger::~HostMessenger() {
  // The transport is shared and may outlive the messenger, while its handlers hold a raw this.
  if (transport_) {
    transport_->onMessage = nullptr;
    transport_->onClosed = nullptr;
  }
}

void HostMessenger::setTransport(std::shared_ptr<HostTransport> transport) {
  if (transport_) {
    transport_->onMessage = nullptr;
    transport_->onClosed = nullptr;
  }
  transport_ = std::move(transport);
  if (!transport_) return;
  transport_->onMessage = [this](const Json& envelope) { dispatch(envelope); };
  transport_->onClosed = [this] { closed(); };
}

void HostMessenger::open() {
  if (transport_) transport_->open();
}

bool HostMessenger::isOpen() const { return transport_ && transport_->isOpen(); }

bool HostMessenger::send(const Json& envelope) { return transport_ && transport_->send(envelope); }

bool HostMessenger::setupFromArguments(QStringList& arguments) {
  static const QString option = QStringLiteral("--host-channel");
  QString name;
  bool found = false;
  // The index stays put after a removal because the next argument slides into its place: {"app",
  // "--host-channel", "x", "-v"} becomes {"app", "-v"} with name "x". A later occurrence overrides
  // an earlier one, and a last "--host-channel" with no value stays in the list.
  for (int i = 0; i < arguments.size();) {
    const QString& a = arguments[i];
    if (a == option && i + 1 < arguments.size()) {
      name = arguments[i + 1];
      arguments.remove(i, 2);
      found = true;
    } else if (a.startsWith(option + QLatin1Char('='))) {
      name = a.mid(option.size() + 1);
      arguments.remove(i);
      found = true;
    } else {
      ++i;
    }
  }
  if (!found || name.isEmpty()) return false;
  setTransport(std::make_shared<LocalSocketHostTransport>(name));
  return true;
}

void HostMessenger::registerChannel(MethodChannel* channel) {
  channels_[channel->name()] = channel;
}

void HostMessenger::unregisterChannel(MethodChannel* channel) {
  const auto it = channels_.find(channel->name());
  // A second channel of the same name replaces the first in the map, so the first one must not
  // remove its successor when it unregisters.
  if (it != channels_.end() && it->second == channel) channels_.erase(it);
}

void HostMessenger::dispatch(const Json& envelope) {
  // Nothing thrown while routing or handling an envelope may escape into the transport's read
  // loop.
  try {
    const auto nameIt = envelope.find("channel");
    const std::string name =
        nameIt != envelope.end() && nameIt->is_string() ? nameIt->get<std::string>() : "";
    const auto it = channels_.find(name);
    if (it != channels_.end()) {
      it->second->receive(envelope);
      return;
    }
    // A call on a channel nobody listens to is answered, so that its caller is not left waiting.
    const auto id = envelope.find("id");
    if (envelope.contains("method") && id != envelope.end() && id->is_number_integer()) {
      send(Json{{"channel", name}, {"id", *id}, {"notImplemented", true}});
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "host link: message dropped:" << e.what();
  }
}

void HostMessenger::closed() {
  qDebug().noquote() << "host link closed";
  // Copy: a channel may unregister while it is told.
  const auto channels = channels_;
  for (const auto& [name, channel] : channels) channel->linkClosed();
  if (onClosed) onClosed();
}
