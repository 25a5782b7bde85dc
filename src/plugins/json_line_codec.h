#pragma once

#include <QByteArray>
#include <vector>

#include "model/json_types.h"

// The host link's framing: one compact JSON object per line, UTF-8, ended by "\n".
class JsonLineCodec {
 public:
  // A line longer than this is a broken peer, not a message (a snapshot background image is the
  // largest thing that travels, a few megabytes).
  static constexpr qsizetype kMaxLineBytes = qsizetype(256) * 1024 * 1024;

  explicit JsonLineCodec(qsizetype maxLineBytes = kMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Compact text and the line end; never throws (invalid UTF-8 in texts is replaced).
  static QByteArray encode(const Json& message);

  // Marks a line that nested deeper than kMaxJsonDepth: only its top-level scalars are kept, so
  // that the call can still be answered with an error.
  static constexpr const char* kTooDeepKey = "\u0001tooDeep";

  // Adds received bytes and answers the objects of every line now complete, in order. A line that
  // is not a JSON object is logged and skipped; blank lines are ignored.
  std::vector<Json> feed(const QByteArray& bytes);

  // The unfinished line grew past the limit; the codec drops it and keeps nothing.
  bool overflowed() const { return overflowed_; }

 private:
  qsizetype maxLineBytes_;
  QByteArray buffer_;
  qsizetype scanFrom_ = 0;
  bool overflowed_ = false;
};
