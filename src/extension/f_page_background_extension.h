#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "api/whiteboard_repository.h"

class FPage;

// Gives a page a background picture named by a URL.
class FPageBackgroundExtension {
 public:
  // Has the repository fetch the picture (or find it cached), then shows it on that page, current
  // or not: the page's bitmap background takes the new file, or a new one replaces the pattern.
  // The callback runs only on success; a failure leaves the background as it was and is logged.
  static void setUrlBackground(const std::shared_ptr<FPage>& page, const QColor& color,
                               std::function<void()> callback, WhiteboardRepository& repository,
                               const QString& url,
                               const QString& folder = WhiteboardRepository::defaultCacheFolder());
};
