#include "model/log.h"

Q_LOGGING_CATEGORY(wbVerbose, "wb.verbose")
