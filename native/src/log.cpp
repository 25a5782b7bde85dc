/*
 * A single fprintf writes prefix, text and newline; text past an embedded null is dropped.
 */
#include "log.h"

#include <cstdio>

namespace dorvak {

void logLine(const std::string& line) { std::fprintf(stderr, "DorvakMars: %s\n", line.c_str()); }

}  // namespace dorvak
