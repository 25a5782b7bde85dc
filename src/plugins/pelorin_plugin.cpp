/*
 * Takes host commands from a method channel and sends board state back over it. callbackHandler()
 * checks a call, answers at once and leaves the command to the event loop, so success means
 * accepted, not carried out. Refusals before and after that answer share the log form of
 * logRefusal(), which refusalOf() takes apart again. Outgoing notifications go through invoke().
 */
#include "plugins/pelorin_plugin.h"

#include <QDebug>
#include <QTimer>
#include <string_view>

PelorinPlugin::PelorinPlugin(HostMessenger& messenger)
    : messenger_(messenger), channel_(kChannelName, messenger, /*optional=*/true) {
  channel_.setMethodCallHandler([this](const MethodCall& call) { return callbackHandler(call); });
}

// The channel is a member and outlives this body, so its handler, which holds this, is dropped
// first.
PelorinPlugin::~PelorinPlugin() { channel_.setMethodCallHandler(nullptr); }

namespace {

// The type a refused call names, for its log line.
std::string typeOfCall(const Json& args) {
  if (!args.is_object()) return "?";
  const auto type = args.find("type");
  return type != args.end() && type->is_string() ? type->get<std::string>() : "?";
}

MethodResult refusedCall(const Json& args, const char* code, const std::string& reason) {
  PelorinPlugin::logRefusal(typeOfCall(args), reason);
  return MethodResult::error(code, reason);
}

}  // namespace

MethodResult PelorinPlugin::callbackHandler(const MethodCall& call) {
  const Json& args = call.arguments;
  if (!args.is_object()) return refusedCall(args, "bad-arguments", "the arguments are not a map");
  const auto message = args.find("message");
  if (message == args.end() || !message->is_string()) {
    return refusedCall(args, "bad-arguments", "\"message\" is not a text");
  }
  // Checked before the type, so without a command handler even a call lacking a type gets
  // "not-ready" instead of success.
  if (!callback) {
    return refusedCall(args, "not-ready", "the board has no command handler yet");
  }
  const auto type = args.find("type");
  // A call whose type is not a text is accepted and does nothing.
  if (type == args.end() || !type->is_string()) {
    logRefusal("?", "\"type\" is not a text: nothing to do");
    return MethodResult::success();
  }

  // The zero timer runs the command from the event loop, after the answer. The strings are copied
  // because the call is gone by then, and destroying context_ cancels commands still waiting.
  QTimer::singleShot(
      0, &context_, [this, type = type->get<std::string>(), message = message->get<std::string>()] {
        // The callback may have been cleared since the call was accepted.
        if (!callback) return;
        try {
          callback(type, message);
        } catch (const std::exception& e) {
          // The host already has its answer, so a failure can only be logged; it must not escape
          // into the event loop.
          logRefusal(type, e.what());
        }
      });
  return MethodResult::success();
}

namespace {
// logRefusal() writes these two pieces and refusalOf() searches for them, so both sides depend on
// the exact text, blanks included.
constexpr std::string_view kRefusalStart = "命令出错 type: ";
constexpr std::string_view kRefusalReason = " -> ";
}  // namespace

void PelorinPlugin::logRefusal(const std::string& type, const std::string& reason) {
  qDebug().noquote() << QString::fromStdString(std::string(kRefusalStart) + type +
                                               std::string(kRefusalReason) + reason);
}

std::optional<std::pair<std::string, std::string>> PelorinPlugin::refusalOf(
    const std::string& line) {
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  if (line.rfind(kRefusalStart, 0) != 0) return std::nullopt;
  // The first separator splits: type "tool_pen" with reason "a -> b" comes back whole, but a type
  // that itself contains " -> " would be cut short.
  const auto at = line.find(kRefusalReason, kRefusalStart.size());
  if (at == std::string::npos) return std::nullopt;
  return std::pair(line.substr(kRefusalStart.size(), at - kRefusalStart.size()),
                   line.substr(at + kRefusalReason.size()));
}

void PelorinPlugin::openChannel() { messenger_.open(); }

void PelorinPlugin::invoke(const char* method, Json value) {
  // The reply handler keeps the bare method pointer and may run much later, so callers pass string
  // literals. The value travels wrapped, for example as {"message": true}.
  channel_.invokeMethod(
      method, Json{{"message", std::move(value)}}, [method](const MethodResult& r) {
        if (r.isError()) {
          qDebug().noquote() << "host answered" << method
                             << "with an error:" << QString::fromStdString(r.errorCode)
                             << QString::fromStdString(r.errorMessage);
        }
      });
}

void PelorinPlugin::undoEnableCompleteCallback(bool enabled) {
  invoke("undoEnableCompleteCallback", enabled);
}
void PelorinPlugin::redoEnableCompleteCallback(bool enabled) {
  invoke("redoEnableCompleteCallback", enabled);
}
void PelorinPlugin::clearEnableCompleteCallback(bool enabled) {
  invoke("clearEnableCompleteCallback", enabled);
}
void PelorinPlugin::bgColorChangeCallback(bool isDark) { invoke("bgColorChangeCallback", isDark); }
void PelorinPlugin::snapShotSaveSucCallback(const std::string& path) {
  invoke("snapShotSaveSucCallback", path);
}
void PelorinPlugin::shutdownCompleteCallback() {
  invoke("shutdownCompleteCallback", "shut down code: 99");
}
// This and the next notification carry no state, so their value is a constant true.
void PelorinPlugin::dealDataSucCallback() { invoke("dealDataSucCallback", true); }
void PelorinPlugin::textInputCallback() { invoke("textInputCallback", true); }
void PelorinPlugin::laserActiveCallback(bool active) { invoke("laserActiveCallback", active); }
