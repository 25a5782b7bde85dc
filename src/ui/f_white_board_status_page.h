#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class FPage;
class FPageManager;
class FWhiteBoardStatusState;
class PageManagerSwitchListener;

// The board's pages: the page manager, its replacement, the current page, the first page's
// background and the PNG export of the current page. The board state holds one; it owns the page
// manager and the current page.
class FWhiteBoardStatusPage {
 public:
  FWhiteBoardStatusPage(const FWhiteBoardStatusPage&) = delete;
  FWhiteBoardStatusPage& operator=(const FWhiteBoardStatusPage&) = delete;

  // The board's pages; replaced by initPageManager and changePageManager alone.
  const std::shared_ptr<FPageManager>& manager() const { return manager_; }
  // The page the gestures and the painter work on; follows the manager's selection.
  const std::shared_ptr<FPage>& currentPage() const { return currentPage_; }

  // The start-up manager: one page, selected, the board state listening.
  void initPageManager();

  // Replaces the page manager; the board ends up with a current page even when the new manager
  // brings none.
  void changePageManager(const std::shared_ptr<FPageManager>& manager);
  // A full history built a new manager: replace, then report the local user's undo and redo.
  void onPageManagerChangedFromHistoryData(const std::shared_ptr<FPageManager>& manager);
  // The first page's default background: empty on an infinite canvas, else dark dots.
  void setDefaultPageBgDrawable();
  // Dot (8) or empty (9) on the first page, whichever page is current; other ids do nothing.
  void setPageBackgroundDrawable(int type);

  // Writes the current page at the drawer size as a PNG file (over the host's image when one is
  // given), then tells the host the path. The picture is the page as the call finds it; a worker
  // encodes and writes it. Empty when nothing could be written; the host then hears nothing.
  QCoro::Task<std::optional<std::string>> exportSinglePage(QString path,
                                                           std::optional<QImage> bgImage);

  // The host's background image: strict Base64, then any image format Qt reads; none (logged)
  // when either step fails.
  static std::optional<QImage> decodeBackgroundImage(const std::string& base64);

  // Encodes the image as PNG and replaces the file at path in one step: a failed write leaves the
  // old file (or none) in place, never a truncated one. False with the reason on failure.
  static bool _saveImageAsPNG(const QImage& image, const QString& path, QString* error = nullptr);

  // Makes the file that the PNG goes through; tests swap in one that fails part way.
  using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString& path)>;
  static void setSaveFileFactory(SaveFileFactory factory);
  // Exports asked for whose file is not written yet.
  bool isExporting() const { return exporting_ > 0; }

 private:
  friend class FWhiteBoardStatusState;
  explicit FWhiteBoardStatusPage(FWhiteBoardStatusState& state) : s_(state) {}

  // Told when the manager is replaced; the board state once it is first shown.
  void setSwitchListener(PageManagerSwitchListener* listener) { switchListener_ = listener; }
  void setCurrentPage(const std::shared_ptr<FPage>& page) { currentPage_ = page; }

  FWhiteBoardStatusState& s_;
  std::shared_ptr<FPageManager> manager_;
  PageManagerSwitchListener* switchListener_ = nullptr;
  std::shared_ptr<FPage> currentPage_;
  int exporting_ = 0;
};
