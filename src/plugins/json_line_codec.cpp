#include "plugins/json_line_codec.h"

#include <QDebug>

QByteArray JsonLineCodec::encode(const Json& message) {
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
  scanFrom_ = buffer_.size();
  if (buffer_.size() > maxLineBytes_) {
    qDebug().noquote() << "host link: line longer than" << maxLineBytes_ << "bytes, link dropped";
    buffer_.clear();
    scanFrom_ = 0;
    overflowed_ = true;
  }
  return messages;
}
