/*
 * Carries JSON messages over a QLocalSocket through the line codec. Both constructors end in
 * wireSocket(), so connecting and accepted ends share their signal handling. Received bytes go
 * from readAvailable() through the codec to onMessage, while disconnects and errors meet in
 * reportClosed(), which reports once until open() resets its flag.
 */
#include "plugins/local_socket_host_transport.h"

#include <QDebug>
#include <QLocalSocket>

LocalSocketHostTransport::LocalSocketHostTransport(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName), socket_(new QLocalSocket(this)) {
  wireSocket();
}

LocalSocketHostTransport::LocalSocketHostTransport(QLocalSocket* accepted, QObject* parent)
    : QObject(parent), socket_(accepted) {
  socket_->setParent(this);
  serverName_ = socket_->serverName();
  wireSocket();
}

LocalSocketHostTransport::~LocalSocketHostTransport() {
  // Nobody is told about a link that its owner throws away.
  onClosed = nullptr;
  onMessage = nullptr;
  // The child socket is destroyed by the QObject base, after this class's members are gone, so its
  // last signals must not reach this object.
  if (socket_) socket_->disconnect(this);
}

void LocalSocketHostTransport::wireSocket() {
  connect(socket_, &QLocalSocket::readyRead, this, &LocalSocketHostTransport::readAvailable);
  connect(socket_, &QLocalSocket::disconnected, this, &LocalSocketHostTransport::reportClosed);
  connect(socket_, &QLocalSocket::errorOccurred, this,
          [this](QLocalSocket::LocalSocketError error) {
            // A peer closing is reported by disconnected(); other errors end the link too.
            if (error == QLocalSocket::PeerClosedError) return;
            qDebug().noquote() << "host link error:" << socket_->errorString();
            // A failed connection attempt emits no disconnected(), so it is reported here.
            if (socket_->state() != QLocalSocket::ConnectedState) reportClosed();
          });
}

void LocalSocketHostTransport::open() {
  if (!socket_ || socket_->state() != QLocalSocket::UnconnectedState) return;
  if (serverName_.isEmpty()) return;
  closedReported_ = false;
  // A fresh codec forgets a half-received line and the overflow flag of the previous connection.
  codec_ = JsonLineCodec();
  socket_->connectToServer(serverName_);
}

bool LocalSocketHostTransport::isOpen() const {
  return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

bool LocalSocketHostTransport::send(const Json& message) {
  if (!isOpen()) return false;
  const QByteArray line = JsonLineCodec::encode(message);
  return socket_->write(line) == line.size();
}

void LocalSocketHostTransport::close() {
  if (!socket_ || socket_->state() == QLocalSocket::UnconnectedState) return;
  // Written data still goes out before the socket closes.
  socket_->disconnectFromServer();
}

void LocalSocketHostTransport::silence() {
  if (socket_) socket_->disconnect(this);
}

void LocalSocketHostTransport::readAvailable() {
  if (!socket_) return;
  const std::vector<Json> messages = codec_.feed(socket_->readAll());
  // A handler may delete this object during the loop. The messages are a local vector, and the
  // guard turns null, so no member is touched afterwards.
  QPointer<LocalSocketHostTransport> self(this);
  for (const Json& message : messages) {
    if (!self) return;  // a handler released the link
    if (onMessage) onMessage(message);
  }
  if (self && codec_.overflowed()) socket_->abort();
}

void LocalSocketHostTransport::reportClosed() {
  if (closedReported_) return;
  // Set before the handler runs: a nested report is ignored, and a handler that calls open() keeps
  // the flag it has just cleared.
  closedReported_ = true;
  if (onClosed) onClosed();
}
