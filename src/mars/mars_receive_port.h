#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the port's owner read from a full history's texts while the library still held them.
class MarsHistoryRead {
 public:
  virtual ~MarsHistoryRead() = default;
  // Returns once nothing reads the texts any more: the library frees them after its post.
  virtual void waitUntilRead() = 0;
  // The first texts, copied for the log of the record.
  std::vector<std::string> firstTexts;
};

// Reads a full history's texts in place, on the library's thread, and starts whatever keeps
// reading them; the port waits for that before the post returns. A long history is then never
// held as a copy of its texts besides what is made of them.
using MarsHistoryReader =
    std::function<std::shared_ptr<MarsHistoryRead>(std::vector<std::string_view> texts)>;

// The history record as the library posted it, with its texts copied when it was posted: the
// library frees them once its post returns. A full history that the port's reader took comes
// with what it read instead of its texts.
struct MessageContentPair {
  std::vector<std::string> syncContents;
  std::shared_ptr<MarsHistoryRead> readInPlace;
  qint64 syncCount = 0;
  std::optional<std::string> update;
  qint64 fetchType = 0;
  // Set when the bytes are not a readable record; nothing else is then.
  QString error;

  // Reads the first 32 bytes; extra bytes are ignored. A full history's texts go to the reader
  // when one is given.
  static MessageContentPair read(const uint8_t* data, size_t length,
                                 const MarsHistoryReader& reader = nullptr);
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
  // Called on the library's thread for each full history posted from now on.
  void setHistoryReader(MarsHistoryReader reader);
  void close();

  // The port interface handed to the library (a const DorvakPortApi*).
  static const void* nativeApi();

 private:
  void deliver(MarsPortMessage message);

  qint64 id_;
  bool closed_ = false;
  Listener listener_;
  MarsHistoryReader historyReader_;  // under the registry's lock
  std::vector<MarsPortMessage> waiting_;

  friend struct MarsPortRegistry;
};
