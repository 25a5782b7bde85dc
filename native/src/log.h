#pragma once

#include <string>

namespace dorvak {

// One diagnostic line on stderr. Never pass secrets.
void logLine(const std::string& line);

}  // namespace dorvak
