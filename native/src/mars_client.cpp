/*
 * Keeps the member's settings and at most one running backend, and passes the board's calls on to
 * it under the mutex. Settings, port and port interface are copied into a link when start() builds
 * it, so they must be set before and a later change waits for the next start(). Calls made while
 * no backend is held do nothing.
 */
#include "mars_client.h"

#include "log.h"
#include "redis_backend.h"

namespace dorvak {

namespace {

// A null pointer from C becomes an empty string; building std::string from null is undefined.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

MarsClient::~MarsClient() { end(); }

void MarsClient::setInfo(const char* nickName, const char* qxNumber, int32_t role,
                         const char* sessionId, const char* ownerQxNumber, const char* marsHost) {
  std::lock_guard lock(mutex_);
  info_.nickName = text(nickName);
  info_.qxNumber = text(qxNumber);
  info_.role = role;
  info_.sessionId = text(sessionId);
  info_.ownerQxNumber = text(ownerQxNumber);
  info_.marsHost = text(marsHost);
}

void MarsClient::setMoreInfo(int32_t clientVersion, int32_t infinite) {
  std::lock_guard lock(mutex_);
  info_.clientVersion = clientVersion;
  info_.infinite = infinite != 0;
}

void MarsClient::setPortApi(const DorvakPortApi* api) {
  std::lock_guard lock(mutex_);
  if (api && api->version != DORVAK_PORT_API_VERSION) {
    logLine("port interface of version " + std::to_string(api->version) + " is not supported");
    api = nullptr;
  }
  // A table lacking a callback counts as none, so PortPoster can call all three unchecked; start()
  // then returns 1.
  if (api && (!api->postCommand || !api->postInteger || !api->postBytes)) api = nullptr;
  api_ = api;
}

void MarsClient::registerPort(int64_t port) {
  std::lock_guard lock(mutex_);
  port_ = port;
}

int32_t MarsClient::start() {
  std::unique_lock lock(mutex_);
  if (!api_ || port_ == 0) {
    logLine("cannot start: no port interface or reply port");
    return 1;
  }
  // Taken out under the lock but destroyed after unlocking: stopping a Redis link joins its reader
  // thread, and other calls need not wait for that.
  std::unique_ptr<Backend> old = std::move(backend_);
  auto poster = std::make_shared<PortPoster>(api_, port_);
  const MemberInfo info = info_;
  lock.unlock();
  // The link it replaces stops without telling the board: the board has moved on to this one.
  if (old) old.reset();

  std::unique_ptr<Backend> next;
  if (info.marsHost.empty() || info.marsHost == "local") {
    next = makeEmbeddedBackend(info, poster);
  } else {
    std::string error;
    auto url = RedisUrl::parse(info.marsHost, &error);
    // The id is the hash tag in "wb:{id}:". Empty, Redis would hash the whole key, and log and
    // laser could fall in different slots; a '}' inside would end the tag early.
    if (url && !validSessionId(info.sessionId)) error = "session id is empty or holds '{' or '}'";
    if (!url || !error.empty()) {
      logLine("cannot start: " + error);
      // No backend exists to report this, so the board hears the events of a failed connection
      // from here.
      poster->integer(DORVAK_EVENT_START_CONNECT);
      poster->integer(DORVAK_EVENT_FAILED);
      return 2;
    }
    next = makeRedisBackend(info, *url, poster);
  }
  next->start();
  lock.lock();
  backend_ = std::move(next);
  return 0;
}

// Takes no lock itself: send() does, and the mutex is not recursive.
void MarsClient::changeScreenSource() { send(EntryKind::screen, ""); }

void MarsClient::leave() {
  std::lock_guard lock(mutex_);
  if (backend_) backend_->leave();
}

void MarsClient::close() {
  std::lock_guard lock(mutex_);
  if (backend_) backend_->close();
}

// Moved out first, so the wait for the link to stop happens outside the lock and a second call
// finds nothing to end.
void MarsClient::end() {
  std::unique_ptr<Backend> backend;
  {
    std::lock_guard lock(mutex_);
    backend = std::move(backend_);
  }
  if (backend) backend->end();
}

void MarsClient::onNetworkChange() {
  std::lock_guard lock(mutex_);
  if (backend_) backend_->networkChanged();
}

void MarsClient::makesureConnected() {
  std::lock_guard lock(mutex_);
  if (backend_) backend_->ensureConnected();
}

void MarsClient::send(EntryKind kind, const char* json) {
  std::lock_guard lock(mutex_);
  if (backend_) backend_->send(kind, text(json));
}

}  // namespace dorvak
