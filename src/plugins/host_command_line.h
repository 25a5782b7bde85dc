#pragma once

#include <optional>
#include <string>

#include "model/json_types.h"

// One command as a person or a script types it for the host tool: the type, one blank, and the
// message text as it stands ("tool_pen {"color":"#FF0000"}", "tool_undo").
struct HostCommandLine {
  std::string type;
  std::string message;

  // Empty for a blank line or a comment ("#" first); a trailing "\r" is dropped.
  static std::optional<HostCommandLine> parse(const std::string& line);

  // The arguments of the host's call: {"type": type, "message": message}.
  Json toArguments() const;
};
