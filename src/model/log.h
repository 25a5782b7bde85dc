#pragma once

#include <QLoggingCategory>

// Lines printed on every pointer move or queued message; off by default, on with
// QT_LOGGING_RULES=wb.verbose=true.
Q_DECLARE_LOGGING_CATEGORY(wbVerbose)

#include <QString>
#include <string>

// A message as it may be logged: at most kLogExcerptBytes of it (never cut inside a character),
// then its whole length; passwords in URLs ("scheme://user:password@") are masked.
inline constexpr size_t kLogExcerptBytes = 300;
QString logExcerpt(const std::string& text);
