#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QLibrary;

// The library could not be opened or lacks an export.
class MarsLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The board's door to the long-link library: opens it, binds its 17 exports and turns texts
// into the UTF-8 buffers the calls take. Replies come on a MarsReceivePort, not from here.
class MarsConnection {
 public:
  // Opens the library at libraryPath(); throws MarsLibraryError.
  MarsConnection();
  // Opens the library at an absolute path; throws MarsLibraryError.
  explicit MarsConnection(const QString& path);
  // The library is never unloaded: its threads may still be finishing.
  ~MarsConnection();
  MarsConnection(const MarsConnection&) = delete;
  MarsConnection& operator=(const MarsConnection&) = delete;

  // WB_MARS_LIBRARY when set (it must be absolute), else libDorvakMars.so next to the program;
  // never a path relative to the working directory.
  static QString libraryPath();

  // Why the library would refuse this session id for this host, or nothing. A session shared
  // through Redis keeps its keys under the hash tag {sessionId}: an empty id would give every
  // such board the same session and spread its keys over a cluster's slots, and a brace would
  // end the tag early.
  static std::optional<std::string> sessionIdRefusal(const std::string& marsHost,
                                                     const std::string& sessionId);

  void setInfo(const std::string& nickName, const std::string& qxNumber, int32_t role,
               const std::string& sessionId, const std::string& ownerQxNumber,
               const std::string& marsHost);
  void registerPort(int64_t port);
  // Logs a result other than 0.
  int32_t startConnection();
  void endConnection();
  void sendAction4Remote(const std::string& json);
  void sendWBStatus4Remote(const std::string& json);
  void sendWBCanvasSize(const std::string& json);
  void sendLaserPen(const std::string& json);

  // Called as they are, without a wrapper.
  void setMoreInfo(int32_t a, int32_t b) { setMoreInfo_(a, b); }
  void changeScreenSource() { changeScreenSource_(); }
  void leaveWhiteboard() { leaveWhiteboard_(); }
  void closeWhiteboard() { closeWhiteboard_(); }
  void onNetworkChange() { onNetworkChange_(); }
  void makesureLonglinkConnected() { makesureLonglinkConnected_(); }
  void setPortApi(const void* api) { setPortApi_(api); }
  void setActionContentObserver(void (*observer)(const char*, const char*)) {
    setActionContentObserver_(observer);
  }
  void onForeground(int8_t foreground) { onForeground_(foreground); }

 private:
  using TextCall = void (*)(const char*);
  using VoidCall = void (*)();
  void sendText(TextCall call, const std::string& json);

  std::unique_ptr<QLibrary> library_;
  void (*setInfoModel_)(const char*, const char*, int32_t, const char*, const char*, const char*);
  void (*setMoreInfo_)(int32_t, int32_t);
  int32_t (*startMarsConnection_)();
  VoidCall leaveWhiteboard_;
  VoidCall closeWhiteboard_;
  VoidCall changeScreenSource_;
  VoidCall endMarsConnection_;
  void (*setActionContentObserver_)(void (*)(const char*, const char*));
  void (*registerReplyPort_)(int64_t);
  void (*setPortApi_)(const void*);
  void (*onForeground_)(int8_t);
  VoidCall onNetworkChange_;
  VoidCall makesureLonglinkConnected_;
  TextCall sendAction4RemoteAsync_;
  TextCall sendWBStatus4RemoteAsync_;
  TextCall sendWBCanvasSizeAsync_;
  TextCall sendLaserPenAsync_;
};
