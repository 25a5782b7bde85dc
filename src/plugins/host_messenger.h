#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/json_types.h"
#include "plugins/host_transport.h"

class MethodChannel;

// Carries the method channels of one process over one transport. The board's link to its host
// is instance(); the host side and tests make their own.
class HostMessenger {
 public:
  static HostMessenger& instance();
  // Drops the board's transport and its closed hook, so that each test starts unlinked.
  static void resetForTests();

  HostMessenger() = default;
  ~HostMessenger();
  HostMessenger(const HostMessenger&) = delete;
  HostMessenger& operator=(const HostMessenger&) = delete;

  // Replaces the transport (not yet opened); channels keep their registration.
  void setTransport(std::shared_ptr<HostTransport> transport);
  HostTransport* transport() const { return transport_.get(); }
  void open();
  bool isOpen() const;
  bool send(const Json& envelope);

  // Takes "--host-channel NAME" (or "--host-channel=NAME") out of the arguments and gives the
  // messenger a local-socket transport to that server; false when the option is absent.
  bool setupFromArguments(QStringList& arguments);

  void registerChannel(MethodChannel* channel);
  void unregisterChannel(MethodChannel* channel);

  // The other end went away.
  std::function<void()> onClosed;

 private:
  void dispatch(const Json& envelope);
  void closed();

  std::shared_ptr<HostTransport> transport_;
  std::map<std::string, MethodChannel*> channels_;
};
