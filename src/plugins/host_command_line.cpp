/*
 * Splits one typed line into type and message and packs both as call arguments.
 */
#include "plugins/host_command_line.h"

std::optional<HostCommandLine> HostCommandLine::parse(const std::string& line) {
  std::string text = line;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return std::nullopt;
  text.erase(0, first);
  // Only the first space splits: "a  b" gives type "a" and message " b".
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return HostCommandLine{text, ""};
  return HostCommandLine{text.substr(0, blank), text.substr(blank + 1)};
}

Json HostCommandLine::toArguments() const { return Json{{"type", type}, {"message", message}}; }
