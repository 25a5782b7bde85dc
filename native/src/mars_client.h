#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "backend.h"
#include "dorvak_mars.h"

namespace dorvak {

// One member's long link: what the exports act on. Thread-safe.
class MarsClient {
 public:
  MarsClient() = default;
  ~MarsClient();
  MarsClient(const MarsClient&) = delete;
  MarsClient& operator=(const MarsClient&) = delete;

  void setInfo(const char* nickName, const char* qxNumber, int32_t role, const char* sessionId,
               const char* ownerQxNumber, const char* marsHost);
  void setMoreInfo(int32_t clientVersion, int32_t infinite);
  void setPortApi(const DorvakPortApi* api);
  void registerPort(int64_t port);
  // Starts a new link in place of a running one; non-zero when it could not be started.
  int32_t start();
  void changeScreenSource();
  void leave();
  void close();
  void end();
  void onNetworkChange();
  void makesureConnected();
  void send(EntryKind kind, const char* json);

 private:
  std::mutex mutex_;
  MemberInfo info_;
  const DorvakPortApi* api_ = nullptr;
  int64_t port_ = 0;
  std::unique_ptr<Backend> backend_;
};

}  // namespace dorvak
