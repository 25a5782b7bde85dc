#pragma once

#include <string>
#include <vector>

// The host's commands as a person types them for wbhost: its --help prints the reference and the
// README lists the same lines.
struct HostCommandHelp {
  std::string type;
  std::string message;  // a JSON example; empty for a command that takes none
  std::string what;
};

const std::vector<HostCommandHelp>& hostCommands();

// Every command with its message and what it does, then the words of the tool messages; lines
// of at most 100 characters but for the one example that is longer.
std::string hostCommandReference();
