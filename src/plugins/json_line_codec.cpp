/*
 * Turns JSON objects into newline-ended lines and received bytes back into objects. feed() gathers
 * bytes in a buffer that lasts between calls, cuts out the complete lines and keeps the unfinished
 * tail. Nesting is checked before the full parse, and a line that is too deep is cut down to its
 * marked top-level scalars.
 */
#include "plugins/json_line_codec.h"

#include <QDebug>

#include "model/json_limits.h"

namespace {

// The top-level scalars of a line too deep to read whole: parsed without building any nested
// value, so nothing recurses over its depth.
Json topLevelScalars(const QByteArray& line) {
  const auto keepFlat = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // The root opens at depth 0 and is kept; a container inside it opens at depth 1 or more and is
    // discarded. So {"id":7,"args":[[1]]} ends up as id 7 plus the marker.
    return !(opens && depth > 0);
  };
  const Json parsed =
      Json::parse(line.constBegin(), line.constEnd(), keepFlat, /*allow_exceptions=*/false);
  // Null tells feed() to emit nothing for malformed text or a root that is not an object.
  if (!parsed.is_object()) return Json();
  Json flat = Json::object();
  for (const auto& [key, value] : parsed.items()) {
    if (value.is_string() || value.is_number() || value.is_boolean()) flat[key] = value;
  }
  flat[JsonLineCodec::kTooDeepKey] = true;
  return flat;
}

}  // namespace

QByteArray JsonLineCodec::encode(const Json& message) {
  // Line breaks inside strings are escaped by dump(), so the only raw "\n" is the one appended
  // below.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  QByteArray line(text.data(), static_cast<qsizetype>(text.size()));
  line.append('\n');
  return line;
}

std::vector<Json> JsonLineCodec::feed(const QByteArray& bytes) {
  std::vector<Json> messages;
  if (overflowed_) return messages;
  buffer_.append(bytes);
  qsizetype lineStart = 0;
  for (;;) {
    const qsizetype end = buffer_.indexOf('\n', scanFrom_);
    if (end < 0) break;
    QByteArray line = buffer_.mid(lineStart, end - lineStart);
    lineStart = end + 1;
    scanFrom_ = lineStart;
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    if (!jsonNestsWithin(std::string_view(line.constData(), line.size()))) {
      qDebug().noquote() << "host link: a line nested deeper than" << kMaxJsonDepth
                         << "levels was refused";
      if (Json flat = topLevelScalars(line); flat.is_object()) messages.push_back(std::move(flat));
      continue;
    }
    try {
      Json message = Json::parse(line.constBegin(), line.constEnd());
      if (!message.is_object()) {
        qDebug().noquote() << "host link: a line that is not a JSON object was skipped";
        continue;
      }
      messages.push_back(std::move(message));
    } catch (const std::exception& e) {
      qDebug().noquote() << "host link: unreadable line skipped:" << e.what();
    }
  }
  buffer_.remove(0, lineStart);
  // The tail holds no line end, so the next search starts behind it. After {"a":1}\n{"b" the
  // buffer keeps the 4 bytes {"b" and scanFrom_ is 4.
  scanFrom_ = buffer_.size();
  if (buffer_.size() > maxLineBytes_) {
    qDebug().noquote() << "host link: line longer than" << maxLineBytes_ << "bytes, link dropped";
    buffer_.clear();
    scanFrom_ = 0;
    // The flag is not reset here: later feed() calls return nothing until the codec is replaced.
    overflowed_ = true;
  }
  return messages;
}
