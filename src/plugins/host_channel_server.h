#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "plugins/local_socket_host_transport.h"

class QLocalServer;

// The host's end of the board link: a local server that only this user can reach. It takes the
// first board that connects and turns every later connection away.
class HostChannelServer : public QObject {
 public:
  using ConnectedHandler = std::function<void(std::shared_ptr<LocalSocketHostTransport>)>;

  explicit HostChannelServer(QObject* parent = nullptr);
  ~HostChannelServer() override;

  // A fresh name that no other server of this machine uses ("pelorin_plugin-<pid>-<random>").
  static QString uniqueName();

  // Listens under the name; false (and a log line) when the name cannot be taken.
  bool listen(const QString& name);
  QString serverName() const;
  // Where the socket lives on this system, for a client that is given only a path.
  QString fullServerName() const;
  void close();

  // The accepted board, already open; called once.
  ConnectedHandler onConnected;

 private:
  void acceptPending();

  QLocalServer* server_;  // a child of this object
  bool accepted_ = false;
};
