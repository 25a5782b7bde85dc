/*
 * Parses JSON text only after a scan has shown that it does not nest too deeply, so text over the
 * limit never reaches the parser.
 */
#include "model/json_limits.h"

bool jsonNestsWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets inside strings stay uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // With a limit of 2, [[1]] passes and [[[1]]] stops at the third bracket.
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

std::optional<Json> parseBoundedJson(std::string_view text, int maxDepth) {
  if (!jsonNestsWithin(text, maxDepth)) return std::nullopt;
  // With exceptions off, malformed text comes back as a discarded value, which becomes an empty
  // result.
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}
