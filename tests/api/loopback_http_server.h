/*
 * Serves canned HTTP replies on loopback, whose status, length, timing and early end a test can
 * choose. Bytes from a socket gather in a buffer until the request head is complete; then the path
 * is counted, looked up and answered on that socket. Sockets and timers need a running event loop,
 * so a test must keep it turning while it waits.
 */
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <map>

// A small HTTP/1.1 server on a free loopback port, serving canned answers by path.
class LoopbackHttpServer : public QObject {
 public:
  struct Route {
    int status = 200;
    QByteArray body;
    bool declareLength = true;           // send Content-Length (of the whole body)
    int pieces = 1;                      // the body in this many writes ...
    int pieceDelayMs = 0;                // ... this far apart
    bool truncate = false;               // close after half the body
    bool stall = false;                  // send half the body, then nothing more
    QByteArray location = QByteArray();  // a Location header, for redirects
  };

  LoopbackHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequest(s); });
      }
    });
    // Port 0 lets the system pick a free port; url() reads the chosen one back.
    server_.listen(QHostAddress::LocalHost, 0);
  }

  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

  std::map<QString, Route> routes;
  std::map<QString, int> hits;

 private:
  void onRequest(QTcpSocket* s) {
    // A request head may arrive over several reads, so its bytes are kept per socket until the
    // blank line is there.
    QByteArray& buffer = pending_[s];
    buffer += s->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    // "GET /pic.png HTTP/1.1" split at spaces has the path at index 1; value() gives an empty
    // array if there is none.
    const QString path = QString::fromLatin1(buffer.split(' ').value(1));
    pending_.erase(s);
    ++hits[path];
    const auto it = routes.find(path);
    const Route route = it != routes.end() ? it->second : Route{404, "no such page"};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
    if (route.declareLength)
      head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    s->write(head + "\r\n");

    if (route.truncate || route.stall) {
      s->write(route.body.left(route.body.size() / 2));
      if (route.truncate) s->disconnectFromHost();
      return;
    }
    const int pieces = std::max(1, route.pieces);
    // Rounded up so that no tail is lost: 10 bytes in 4 pieces gives steps of 3, sent as 3, 3, 3
    // and 1.
    const int step = (route.body.size() + pieces - 1) / pieces;
    // The client may hang up before a timer fires; the pointer then turns null and the piece is
    // dropped.
    QPointer<QTcpSocket> socket(s);
    for (int i = 0; i < pieces; ++i) {
      const QByteArray piece = route.body.mid(i * step, step);
      const bool last = i == pieces - 1;
      QTimer::singleShot(i * route.pieceDelayMs, this, [socket, piece, last] {
        if (!socket) return;
        socket->write(piece);
        if (last) socket->disconnectFromHost();
      });
    }
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};
