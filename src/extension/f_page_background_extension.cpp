/*
 * Connects the repository's asynchronous download to a page's background. The request returns
 * nothing; the result arrives in a lambda that checks for a path, then for the page, and only then
 * changes the background.
 */
#include "extension/f_page_background_extension.h"

#include <QDebug>

#include "page/f_page.h"
#include "painter/custom_painter/f_page_path_bitmap_drawable.h"

void FPageBackgroundExtension::setUrlBackground(const std::shared_ptr<FPage>& page,
                                                const QColor& color, std::function<void()> callback,
                                                WhiteboardRepository& repository,
                                                const QString& url, const QString& folder) {
  // A weak reference, so a slow download does not keep a closed page alive; if the page is gone,
  // the result is dropped and callback does not run.
  const std::weak_ptr<FPage> weakPage = page;
  repository.downloadWhiteboardImage(
      url, folder,
      [weakPage, color, callback = std::move(callback), url](std::optional<QString> path,
                                                             std::optional<QString> error) {
        if (!path || path->isEmpty()) {
          qDebug().noquote() << QStringLiteral("切换pic背景出错 -> ") + error.value_or(QString());
          return;
        }
        const auto page = weakPage.lock();
        if (!page) return;
        // An existing bitmap background is changed in place, so it needs reload() after its new
        // path is set.
        if (auto bitmap = std::dynamic_pointer_cast<FPagePathBitmapDrawable>(page->background)) {
          bitmap->localPath = *path;
          bitmap->url = url;
          bitmap->setBgColor(color);
          bitmap->reload();
        } else {
          auto fresh = std::make_shared<FPagePathBitmapDrawable>();
          fresh->localPath = *path;
          fresh->url = url;
          fresh->setBgColor(color);
          page->setBackground(fresh);
        }
        if (callback) callback();
        qDebug().noquote() << QStringLiteral("切换pic背景成功 -> ") + *path;
      });
}
