/*
 * Loads the long-link library at run time and forwards the board's calls through function
 * pointers. The constructor checks the path, loads the library and resolves each export before it
 * returns, so the methods call their pointers without testing them. Calls that send texts go
 * through logged(), which turns a C++ exception into a log line; the others let it pass to the
 * caller.
 */
#include "mars/mars_connection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <exception>

namespace {

// F comes from the member's declared type and the cast checks nothing: a declaration that differs
// from the export's real signature still binds, and calling it is undefined behaviour.
template <typename F>
void bind(QLibrary& library, const char* name, F& target) {
  QFunctionPointer symbol = library.resolve(name);
  if (!symbol)
    throw MarsLibraryError(QStringLiteral("%1: %2").arg(name, library.errorString()).toStdString());
  target = reinterpret_cast<F>(symbol);
}

// Native calls report nothing, yet a failing one must not stop the board.
template <typename F>
void logged(F call) {
  try {
    call();
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("An error occurred: ") + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("An error occurred: ") + QStringLiteral("unknown");
  }
}

}  // namespace

QString MarsConnection::libraryPath() {
  // Set but empty counts as unset. The override is returned as it is; the constructor rejects it
  // if relative.
  const QString overridden = qEnvironmentVariable("WB_MARS_LIBRARY");
  if (!overridden.isEmpty()) return overridden;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libDorvakMars.so"));
}

std::optional<std::string> MarsConnection::sessionIdRefusal(const std::string& marsHost,
                                                            const std::string& sessionId) {
  // A board of its own keeps its session in the library's memory, under any id.
  if (marsHost.empty() || marsHost == "local") return std::nullopt;
  // For any other host "" and "a}b" are refused, while "a-b" passes.
  if (sessionId.empty()) return "the session id is empty";
  if (sessionId.find_first_of("{}") != std::string::npos) return "the session id holds '{' or '}'";
  return std::nullopt;
}

MarsConnection::MarsConnection() : MarsConnection(libraryPath()) {}

MarsConnection::MarsConnection(const QString& path) {
  // Checked before QLibrary gets the path, since it would look for a bare name in the system's
  // library directories.
  if (!QFileInfo(path).isAbsolute())
    throw MarsLibraryError("the long-link library path is not absolute: " + path.toStdString());
  library_ = std::make_unique<QLibrary>(path);
  if (!library_->load()) throw MarsLibraryError(library_->errorString().toStdString());
  QLibrary& l = *library_;
  // A missing export throws out of the constructor, so no object exists with some pointers unset.
  // The names must match the library's exports to the letter.
  bind(l, "setInfoModel", setInfoModel_);
  bind(l, "setMoreInfo", setMoreInfo_);
  bind(l, "startMarsConnection", startMarsConnection_);
  bind(l, "changeScreenSource", changeScreenSource_);
  bind(l, "leaveWhiteboard", leaveWhiteboard_);
  bind(l, "closeWhiteboard", closeWhiteboard_);
  bind(l, "endMarsConnection", endMarsConnection_);
  bind(l, "setActionContentObserver", setActionContentObserver_);
  bind(l, "registerMarsReplyPort", registerReplyPort_);
  bind(l, "setMarsPortApi", setPortApi_);
  bind(l, "onForeground", onForeground_);
  bind(l, "onNetworkChange", onNetworkChange_);
  bind(l, "makesureLonglinkConnected", makesureLonglinkConnected_);
  bind(l, "sendAction4RemoteAsync", sendAction4RemoteAsync_);
  bind(l, "sendWBStatus4RemoteAsync", sendWBStatus4RemoteAsync_);
  bind(l, "sendWBCanvasSizeAsync", sendWBCanvasSizeAsync_);
  bind(l, "sendLaserPenAsync", sendLaserPenAsync_);
}

// QLibrary unloads only when asked; it is never asked.
MarsConnection::~MarsConnection() = default;

void MarsConnection::setInfo(const std::string& nickName, const std::string& qxNumber, int32_t role,
                             const std::string& sessionId, const std::string& ownerQxNumber,
                             const std::string& marsHost) {
  // The texts are UTF-8 already and c_str() ends them with a NUL, also when empty.
  logged([&] {
    setInfoModel_(nickName.c_str(), qxNumber.c_str(), role, sessionId.c_str(),
                  ownerQxNumber.c_str(), marsHost.c_str());
  });
}

void MarsConnection::registerPort(int64_t port) { registerReplyPort_(port); }

// The result is returned as well as logged, so the caller must still act on a failed start.
int32_t MarsConnection::startConnection() {
  const int32_t result = startMarsConnection_();
  if (result != 0)
    qDebug().noquote() << QStringLiteral("startMarsConnection returned %1").arg(result);
  return result;
}

void MarsConnection::endConnection() { endMarsConnection_(); }

void MarsConnection::sendText(TextCall call, const std::string& json) {
  // The buffer belongs to json and is lent for the call alone. A reader of C strings stops at the
  // first NUL, so the text must not contain one.
  logged([&] { call(json.c_str()); });
}

void MarsConnection::sendAction4Remote(const std::string& json) {
  sendText(sendAction4RemoteAsync_, json);
}
void MarsConnection::sendWBStatus4Remote(const std::string& json) {
  sendText(sendWBStatus4RemoteAsync_, json);
}
void MarsConnection::sendWBCanvasSize(const std::string& json) {
  sendText(sendWBCanvasSizeAsync_, json);
}
void MarsConnection::sendLaserPen(const std::string& json) { sendText(sendLaserPenAsync_, json); }
