#pragma once

#include <optional>
#include <string_view>

#include "model/json_types.h"

// Outside JSON (host and peer messages) nests no deeper than this; our own messages need fewer
// than ten levels. Copying or printing a deeper value recurses once per level.
inline constexpr int kMaxJsonDepth = 64;

// Whether the text's arrays and objects nest at most maxDepth deep (strings are skipped). Reads
// the text once without parsing it.
bool jsonNestsWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses outside JSON: empty when it is not JSON or nests deeper than maxDepth.
std::optional<Json> parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth);
