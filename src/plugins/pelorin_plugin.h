#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "plugins/host_messenger.h"
#include "plugins/method_channel.h"

// The board's end of the host channel "pelorin_plugin": the host's commands come in through
// callbackHandler, the board's state goes out through the nine callbacks.
class PelorinPlugin {
 public:
  static constexpr const char* kChannelName = "pelorin_plugin";

  // Runs one host command; set when the board is first shown.
  using CommandCallback = std::function<void(const std::string& type, const std::string& message)>;

  explicit PelorinPlugin(HostMessenger& messenger = HostMessenger::instance());
  ~PelorinPlugin();
  PelorinPlugin(const PelorinPlugin&) = delete;
  PelorinPlugin& operator=(const PelorinPlugin&) = delete;

  // The channel's call handler. The arguments must be a map whose "message" is a text; the call
  // is answered at once with no result and its command runs afterwards, in arrival order.
  MethodResult callbackHandler(const MethodCall& call);

  // Connects to the host; the board does it once it can answer calls.
  void openChannel();

  void undoEnableCompleteCallback(bool enabled);
  void redoEnableCompleteCallback(bool enabled);
  void clearEnableCompleteCallback(bool enabled);
  void bgColorChangeCallback(bool isDark);
  void snapShotSaveSucCallback(const std::string& path);
  void shutdownCompleteCallback();
  void dealDataSucCallback();
  void textInputCallback();
  void laserActiveCallback(bool active);

  CommandCallback callback;

  // A command the board refuses, wholly or in part, is logged in one form, with its reason: the
  // host is answered before the command runs, so the log is where a user learns why.
  static void logRefusal(const std::string& type, const std::string& reason);
  // The type and reason of such a log line; nothing for any other line.
  static std::optional<std::pair<std::string, std::string>> refusalOf(const std::string& line);

 private:
  void invoke(const char* method, Json value);

  HostMessenger& messenger_;
  MethodChannel channel_;
  QObject context_;  // deferred commands die with the plug-in
};
