/*
 * Carries messages from the library's threads to a listener on the port's own thread. The library
 * calls the functions in nativeApi() with a port id; each builds a message, and post() looks the
 * id up in the process-wide registry and queues deliver() on the port. deliver() hands it to the
 * listener or keeps it until listen() sets one. Byte records are decoded before posting, because
 * they point to memory the library frees afterwards.
 */
#include "mars/mars_receive_port.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

// The library's C interface; the board's libraries do not link the library itself.
#include "dorvak_mars.h"

// The lock guards the map, nextId and the ports' historyReader_. Ids only grow, so a late post to
// a closed port finds nothing rather than a newer port.
struct MarsPortRegistry {
  std::mutex mutex;
  std::map<qint64, MarsReceivePort*> ports;
  qint64 nextId = 1;

  static MarsPortRegistry& instance() {
    static MarsPortRegistry registry;
    return registry;
  }

  // Queued under the lock: a port cannot go away meanwhile, and posts from several library
  // threads keep the order in which they were made.
  static bool post(qint64 port, MarsPortMessage message) {
    auto& r = instance();
    std::lock_guard lock(r.mutex);
    auto it = r.ports.find(port);
    if (it == r.ports.end()) return false;
    MarsReceivePort* target = it->second;
    QMetaObject::invokeMethod(
        target, [target, m = std::move(message)]() mutable { target->deliver(std::move(m)); },
        Qt::QueuedConnection);
    return true;
  }

  // Returns a copy, so that the reader runs without the lock: a long read does not block other
  // posts, and post() can take the lock afterwards.
  static MarsHistoryReader historyReader(qint64 port) {
    auto& r = instance();
    std::lock_guard lock(r.mutex);
    auto it = r.ports.find(port);
    return it == r.ports.end() ? nullptr : it->second->historyReader_;
  }
};

namespace {

bool postCommand(int64_t port, const char* command, const char* content, bool flag) {
  MarsPortMessage m;
  m.kind = MarsPortMessage::Kind::commandList;
  m.command = command ? command : "";
  m.content = content ? content : "";
  m.flag = flag;
  return MarsPortRegistry::post(port, std::move(m));
}

bool postInteger(int64_t port, int64_t value) {
  MarsPortMessage m;
  m.kind = MarsPortMessage::Kind::integer;
  m.value = value;
  return MarsPortRegistry::post(port, std::move(m));
}

bool postBytes(int64_t port, const uint8_t* data, size_t length) {
  MarsPortMessage m;
  m.kind = MarsPortMessage::Kind::bytes;
  if (data) m.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
  // Null data reads as length 0, so the message still goes out, with an error in its record.
  m.record =
      MessageContentPair::read(data, data ? length : 0, MarsPortRegistry::historyReader(port));
  // The texts are the library's until this returns: the board reads them meanwhile.
  const std::shared_ptr<MarsHistoryRead> read = m.record.readInPlace;
  const bool posted = MarsPortRegistry::post(port, std::move(m));
  // Waits even if the port was gone: the reader may already have begun on the texts.
  if (read) read->waitUntilRead();
  return posted;
}

// Little-endian, one byte at a time, so p needs no alignment: 01 02 followed by six zeros gives 2
// * 256 + 1 = 513.
int64_t readInt64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

}  // namespace

MessageContentPair MessageContentPair::read(const uint8_t* data, size_t length,
                                            const MarsHistoryReader& reader) {
  MessageContentPair pair;
  if (length < 32) {
    pair.error = QStringLiteral("Invalid message length: %1").arg(length);
    return pair;
  }
  // Four 8-byte fields: the address of an array of text pointers at 0, their count at 8, the
  // address of the update text or 0 at 16, the fetch type at 24.
  const auto contents = static_cast<uint64_t>(readInt64(data));
  pair.syncCount = readInt64(data + 8);
  const auto update = static_cast<uint64_t>(readInt64(data + 16));
  pair.fetchType = readInt64(data + 24);
  if (contents == 0 && pair.syncCount > 0) {
    pair.error = QStringLiteral("Invalid syncContents pointer with count %1").arg(pair.syncCount);
    return pair;
  }
  if (pair.syncCount < 0) {
    pair.error = QStringLiteral("Invalid syncCount %1").arg(pair.syncCount);
    return pair;
  }
  const auto* texts = reinterpret_cast<const char* const*>(static_cast<uintptr_t>(contents));
  const bool inPlace = reader && pair.fetchType == 0;
  std::vector<std::string_view> views;
  if (inPlace) views.reserve(size_t(pair.syncCount));
  for (qint64 i = 0; i < pair.syncCount; ++i) {
    if (!texts[i]) {
      pair.error = QStringLiteral("Invalid sync content pointer at %1").arg(i);
      pair.syncContents.clear();
      return pair;
    }
    if (inPlace)
      views.emplace_back(texts[i]);
    else
      pair.syncContents.emplace_back(texts[i]);
  }
  if (update)
    pair.update = std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(update)));
  if (inPlace) {
    // Copied before the views are moved away: of five texts the first three, of two both.
    std::vector<std::string> first(views.begin(),
                                   views.begin() + std::min<size_t>(views.size(), 3));
    pair.readInPlace = reader(std::move(views));
    if (pair.readInPlace) {
      pair.readInPlace->firstTexts = std::move(first);
    } else {
      pair.syncContents.assign(texts, texts + pair.syncCount);
    }
  }
  return pair;
}

QString MarsPortMessage::kindName() const {
  switch (kind) {
    case Kind::commandList:
      return QStringLiteral("List");
    case Kind::integer:
      return QStringLiteral("int");
    case Kind::bytes:
      return QStringLiteral("Uint8List");
  }
  return {};
}

MarsReceivePort::MarsReceivePort(QObject* parent) : QObject(parent) {
  auto& r = MarsPortRegistry::instance();
  std::lock_guard lock(r.mutex);
  id_ = r.nextId++;
  r.ports[id_] = this;
}

MarsReceivePort::~MarsReceivePort() { close(); }

void MarsReceivePort::listen(Listener listener) {
  listener_ = std::move(listener);
  // Moved out first: with an empty listener deliver() puts each message back into waiting_, which
  // must not grow while it is walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& m : waiting) deliver(std::move(m));
}

void MarsReceivePort::setHistoryReader(MarsHistoryReader reader) {
  auto& r = MarsPortRegistry::instance();
  std::lock_guard lock(r.mutex);
  historyReader_ = std::move(reader);
}

void MarsReceivePort::close() {
  if (closed_) return;
  closed_ = true;
  auto& r = MarsPortRegistry::instance();
  // Waits for a post() under way, so no library thread is still using the pointer to this port
  // once it is destroyed.
  std::lock_guard lock(r.mutex);
  r.ports.erase(id_);
  waiting_.clear();
}

void MarsReceivePort::deliver(MarsPortMessage message) {
  // Messages queued before close() can still arrive here and are dropped.
  if (closed_) return;
  if (!listener_) {
    waiting_.push_back(std::move(message));
    return;
  }
  listener_(std::move(message));
}

const void* MarsReceivePort::nativeApi() {
  static const DorvakPortApi api{DORVAK_PORT_API_VERSION, &postCommand, &postInteger, &postBytes};
  return &api;
}
