#include "plugins/host_channel_server.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>

HostChannelServer::HostChannelServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  // Owner-only permissions on the socket: no other account of the machine can drive the board.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &HostChannelServer::acceptPending);
}

HostChannelServer::~HostChannelServer() { onConnected = nullptr; }

QString HostChannelServer::uniqueName() {
  return QStringLiteral("pelorin_plugin-%1-%2")
      .arg(QCoreApplication::applicationPid())
      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

bool HostChannelServer::listen(const QString& name) {
  if (server_->listen(name)) return true;
  qDebug().noquote() << "host link: cannot listen on" << name << ":" << server_->errorString();
  return false;
}

QString HostChannelServer::serverName() const { return server_->serverName(); }

QString HostChannelServer::fullServerName() const { return server_->fullServerName(); }

void HostChannelServer::close() { server_->close(); }

void HostChannelServer::acceptPending() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (accepted_) {
      qDebug().noquote() << "host link: a second board connection was refused";
      socket->abort();
      socket->deleteLater();
      continue;
    }
    accepted_ = true;
    // Deleted later, never from inside one of its own signals; silenced at once, so that its last
    // owner's callbacks are never called after that owner let it go.
    std::shared_ptr<LocalSocketHostTransport> transport(new LocalSocketHostTransport(socket),
                                                        [](LocalSocketHostTransport* t) {
                                                          t->silence();
                                                          t->deleteLater();
                                                        });
    if (onConnected) onConnected(transport);
  }
}
