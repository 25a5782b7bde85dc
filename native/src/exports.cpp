// The C exports: one member per process, as the board expects of the library.
#include "dorvak_mars.h"
#include "mars_client.h"

namespace {

dorvak::MarsClient& client() {
  // Never destroyed: the library may be called while the process exits.
  static auto* c = new dorvak::MarsClient();
  return *c;
}

// Nothing may unwind into the caller's C frames.
template <typename F>
void guarded(F f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

void setInfoModel(const char* nickName, const char* qxNumber, int32_t role, const char* sessionId,
                  const char* ownerQxNumber, const char* marsHost) {
  guarded([&] { client().setInfo(nickName, qxNumber, role, sessionId, ownerQxNumber, marsHost); });
}
void setMoreInfo(int32_t clientVersion, int32_t infinite) {
  guarded([&] { client().setMoreInfo(clientVersion, infinite); });
}
int32_t startMarsConnection(void) {
  try {
    return client().start();
  } catch (...) {
    return -1;
  }
}
void changeScreenSource(void) {
  guarded([] { client().changeScreenSource(); });
}
void leaveWhiteboard(void) {
  guarded([] { client().leave(); });
}
void closeWhiteboard(void) {
  guarded([] { client().close(); });
}
void endMarsConnection(void) {
  guarded([] { client().end(); });
}
// Sent and received actions already travel through the reply port; no observer is kept.
void setActionContentObserver(void (*)(const char*, const char*)) {}
void registerMarsReplyPort(int64_t port) {
  guarded([&] { client().registerPort(port); });
}
void setMarsPortApi(const void* api) {
  guarded([&] { client().setPortApi(static_cast<const DorvakPortApi*>(api)); });
}
// The link is the same in the foreground and the background.
void onForeground(int8_t) {}
void onNetworkChange(void) {
  guarded([] { client().onNetworkChange(); });
}
void makesureLonglinkConnected(void) {
  guarded([] { client().makesureConnected(); });
}
void sendAction4RemoteAsync(const char* json) {
  guarded([&] { client().send(dorvak::EntryKind::action, json); });
}
void sendWBStatus4RemoteAsync(const char* json) {
  guarded([&] { client().send(dorvak::EntryKind::status, json); });
}
void sendWBCanvasSizeAsync(const char* json) {
  guarded([&] { client().send(dorvak::EntryKind::canvas, json); });
}
void sendLaserPenAsync(const char* json) {
  guarded([&] { client().send(dorvak::EntryKind::laser, json); });
}

}  // extern "C"
