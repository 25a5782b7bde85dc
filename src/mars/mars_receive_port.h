#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The history record as the library posted it, with its texts copied when it was posted: the
// library frees them once its post returns.
struct MessageContentPair {
  std::vector<std::string> syncContents;
  qint64 syncCount = 0;
  std::optional<std::string> update;
  qint64 fetchType = 0;
  // Set when the bytes are not a readable record; nothing else is then.
  QString error;

  // Reads the first 32 bytes; extra bytes are ignored.
  static MessageContentPair read(const uint8_t* data, size_t length);
};

// One message from the library: a three-item command list, an integer event code or a byte
// record.
struct MarsPortMessage {
  enum class Kind { commandList, integer, bytes };
  Kind kind = Kind::integer;
  std::string command;
  std::string content;
  bool flag = false;
  qint64 value = 0;
  QByteArray bytes;
  MessageContentPair record;  // for bytes

  // The kind's name, for the log of what came in.
  QString kindName() const;
};

// A receive port of the long-link library. The library posts from its own threads; the port
// copies each message at once and hands it to its listener on the thread the port lives on, in
// post order. Posts to a closed or unknown port answer false.
class MarsReceivePort : public QObject {
  Q_OBJECT
 public:
  // Takes the message: a history's texts are not copied again on the UI thread.
  using Listener = std::function<void(MarsPortMessage)>;

  explicit MarsReceivePort(QObject* parent = nullptr);
  ~MarsReceivePort() override;

  // The identifier the library posts to.
  qint64 nativePort() const { return id_; }
  // Messages that came before a listener wait for it.
  void listen(Listener listener);
  void close();

  // The port interface handed to the library (a const DorvakPortApi*).
  static const void* nativeApi();

 private:
  void deliver(MarsPortMessage message);

  qint64 id_;
  bool closed_ = false;
  Listener listener_;
  std::vector<MarsPortMessage> waiting_;

  friend struct MarsPortRegistry;
};
