#pragma once

#include <QLoggingCategory>

// Lines printed on every pointer move or queued message; silence with QT_LOGGING_RULES=wb.verbose=false.
Q_DECLARE_LOGGING_CATEGORY(wbVerbose)
