#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "model/json_types.h"

class HostMessenger;

// One method call: its name and its arguments (any JSON value; a map for the host's calls).
struct MethodCall {
  std::string method;
  Json arguments;
};

// The answer to a call: a value, an error with a code and a text, or "nobody handles this".
struct MethodResult {
  enum class Kind { success, error, notImplemented };

  static MethodResult success(Json value = nullptr) {
    return {Kind::success, std::move(value), {}, {}};
  }
  static MethodResult error(std::string code, std::string message) {
    return {Kind::error, nullptr, std::move(code), std::move(message)};
  }
  static MethodResult notImplemented() { return {Kind::notImplemented, nullptr, {}, {}}; }

  bool isSuccess() const { return kind == Kind::success; }
  bool isError() const { return kind == Kind::error; }

  Kind kind = Kind::success;
  Json value;
  std::string errorCode;
  std::string errorMessage;
};

// A named two-way channel of method calls over a HostMessenger.
//
// On the link a call is {"channel", "id", "method", "args"} and its answer {"channel", "id"} with
// "result", "error" {"code", "message"} or "notImplemented": true. Each end numbers its own calls.
class MethodChannel {
 public:
  using CallHandler = std::function<MethodResult(const MethodCall&)>;
  using ReplyHandler = std::function<void(const MethodResult&)>;

  // An optional channel answers a call that the other end does not handle (or cannot receive,
  // because there is no link) with an empty success instead of an error.
  MethodChannel(std::string name, HostMessenger& messenger, bool optional = false);
  ~MethodChannel();
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const std::string& name() const { return name_; }

  // Answers the other end's calls; without a handler every call is answered notImplemented.
  void setMethodCallHandler(CallHandler handler) { handler_ = std::move(handler); }

  // Calls the other end. The reply handler runs once with its answer; on a channel without a link
  // it runs at once.
  void invokeMethod(const std::string& method, const Json& arguments, ReplyHandler onReply = {});

  // From the messenger: an envelope addressed to this channel, and the loss of the link.
  void receive(const Json& envelope);
  void linkClosed();

 private:
  void answerCall(const Json& envelope);
  void takeReply(const Json& envelope);
  MethodResult unreachable() const;

  std::string name_;
  HostMessenger& messenger_;
  bool optional_;
  CallHandler handler_;
  int64_t nextId_ = 1;
  std::map<int64_t, ReplyHandler> pending_;
};
