#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "plugins/host_transport.h"
#include "plugins/json_line_codec.h"

class QLocalSocket;

// The host link over a local socket (a Unix domain socket here, a named pipe on Windows), one
// compact JSON object per line. The board is the client end; the host's server hands out the
// other end for the connection it accepted.
class LocalSocketHostTransport : public QObject, public HostTransport {
 public:
  // Client end: open() connects to the local server of that name.
  explicit LocalSocketHostTransport(const QString& serverName, QObject* parent = nullptr);
  // Server end: wraps an accepted, connected socket and becomes its parent.
  explicit LocalSocketHostTransport(QLocalSocket* accepted, QObject* parent = nullptr);
  ~LocalSocketHostTransport() override;

  void open() override;
  bool isOpen() const override;
  bool send(const Json& message) override;
  void close() override;
  // Stops hearing the socket: nothing more is reported, though the object lives on a while.
  void silence();

  const QString& serverName() const { return serverName_; }

 private:
  void wireSocket();
  void readAvailable();
  void reportClosed();

  QString serverName_;
  QPointer<QLocalSocket> socket_;  // a child of this object
  JsonLineCodec codec_;
  bool closedReported_ = false;
};
