/*
 * Pairs method calls with their answers over a HostMessenger. invokeMethod() numbers a call and
 * keeps its reply handler in pending_; receive() tells calls from answers by the presence of
 * "method", and takeReply() finds the handler again by id. linkClosed() settles the calls still
 * waiting.
 */
#include "plugins/method_channel.h"

#include <QDebug>

#include "model/json_limits.h"
#include "plugins/host_messenger.h"
#include "plugins/json_line_codec.h"

namespace {

Json envelopeFor(const std::string& channel, const Json& id) {
  Json e = Json::object();
  e["channel"] = channel;
  e["id"] = id;
  return e;
}

Json replyEnvelope(const std::string& channel, const Json& id, const MethodResult& result) {
  Json e = envelopeFor(channel, id);
  switch (result.kind) {
    case MethodResult::Kind::success:
      e["result"] = result.value;
      break;
    case MethodResult::Kind::error:
      e["error"] = Json{{"code", result.errorCode}, {"message", result.errorMessage}};
      break;
    case MethodResult::Kind::notImplemented:
      e["notImplemented"] = true;
      break;
  }
  return e;
}

}  // namespace

// The messenger is held by reference and used again in the destructor, so it must outlive the
// channel.
MethodChannel::MethodChannel(std::string name, HostMessenger& messenger, bool optional)
    : name_(std::move(name)), messenger_(messenger), optional_(optional) {
  messenger_.registerChannel(this);
}

MethodChannel::~MethodChannel() { messenger_.unregisterChannel(this); }

MethodResult MethodChannel::unreachable() const {
  return optional_ ? MethodResult::success()
                   : MethodResult::error("unavailable", "no link to the other end");
}

void MethodChannel::invokeMethod(const std::string& method, const Json& arguments,
                                 ReplyHandler onReply) {
  // A number is used up even when sending fails, so no two calls of this channel share an id.
  const int64_t id = nextId_++;
  Json envelope = envelopeFor(name_, id);
  envelope["method"] = method;
  envelope["args"] = arguments;
  if (!messenger_.send(envelope)) {
    // The handler runs inside this call and is not stored, so linkClosed() cannot answer it a
    // second time.
    if (onReply) onReply(unreachable());
    return;
  }
  if (onReply) pending_.emplace(id, std::move(onReply));
}

void MethodChannel::receive(const Json& envelope) {
  if (envelope.contains("method")) {
    answerCall(envelope);
  } else {
    takeReply(envelope);
  }
}

void MethodChannel::answerCall(const Json& envelope) {
  const auto idIt = envelope.find("id");
  // Without an id there is nothing an answer could refer to.
  if (idIt == envelope.end() || !idIt->is_number_integer()) {
    qDebug().noquote() << "host link: call without a numeric id dropped";
    return;
  }
  const Json id = *idIt;
  // Looking up a missing key in a const object is undefined; receive() has already checked that
  // "method" is there.
  const Json& method = envelope["method"];
  MethodResult result = MethodResult::notImplemented();
  // Tested first, because the method name may have survived while nested arguments were stripped;
  // the handler must not run on such a remnant.
  if (envelope.contains(JsonLineCodec::kTooDeepKey)) {
    result = MethodResult::error(
        "too-deep", "the call nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  } else if (!method.is_string()) {
    result = MethodResult::error("bad-call", "the method name is not a text");
  } else if (handler_) {
    MethodCall call{method.get<std::string>(), envelope.value("args", Json())};
    try {
      result = handler_(call);
    } catch (const std::exception& e) {
      // An exception becomes an ordinary error answer, so the caller still gets its reply.
      result = MethodResult::error("error", e.what());
    }
  }
  messenger_.send(replyEnvelope(name_, id, result));
}

void MethodChannel::takeReply(const Json& envelope) {
  const auto idIt = envelope.find("id");
  if (idIt == envelope.end() || !idIt->is_number_integer()) return;
  const auto it = pending_.find(idIt->get<int64_t>());
  if (it == pending_.end()) return;
  // Moved out and erased before it runs: the handler may start new calls, and a duplicate answer
  // finds no entry.
  ReplyHandler onReply = std::move(it->second);
  pending_.erase(it);

  // An answer without any outcome key counts as success with null. The checks below override that
  // in order: too deep, notImplemented, then error.
  MethodResult result = MethodResult::success(envelope.value("result", Json()));
  const auto notImplemented = envelope.find("notImplemented");
  if (envelope.contains(JsonLineCodec::kTooDeepKey)) {
    result = MethodResult::error("too-deep", "the reply could not be read");
  } else if (notImplemented != envelope.end() && *notImplemented == true) {
    result = optional_ ? MethodResult::success() : MethodResult::notImplemented();
  } else if (const auto err = envelope.find("error"); err != envelope.end()) {
    // value() throws on anything but an object, so a bare {"error": "x"} becomes code "error" with
    // an empty text.
    const Json code = err->is_object() ? err->value("code", Json()) : Json();
    const Json text = err->is_object() ? err->value("message", Json()) : Json();
    result = MethodResult::error(code.is_string() ? code.get<std::string>() : "error",
                                 text.is_string() ? text.get<std::string>() : "");
  }
  onReply(result);
}

void MethodChannel::linkClosed() {
  // Calls that can no longer be answered get the answer of a missing other end.
  std::map<int64_t, ReplyHandler> pending;
  // A handler may call invokeMethod() and add to pending_, which must not change the map being
  // walked.
  pending.swap(pending_);
  for (auto& [id, onReply] : pending) onReply(unreachable());
}
