#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvak {

// The author an action names ("id" of "a_u_info" of "a"), read exactly as the board reads it:
// the text up to its first NUL (what a C string hands over), the last of duplicate keys counts,
// escapes decoded, nesting at most kMaxJsonDepth deep, numbers that overflow a double refused.
// Nothing when the text is not such JSON, is not an object, or has no "a" object holding
// "a_u_info"; empty when "a_u_info" is not an object or its "id" is not a string. One pass over
// the text, building no tree: every delivered action goes through it.
std::optional<std::string> namedAuthor(std::string_view text);

}  // namespace dorvak
