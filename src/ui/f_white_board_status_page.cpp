#include "ui/f_white_board_status_page.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include "action/f_action_manager.h"
#include "gesture/f_gesture_dispatcher.h"
#include "message/f_simple_drawer_msg.h"
#include "message/queue/f_simple_message_queue.h"
#include "message/trn_drawer_message_type.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "page/interface/page_manager_switch_listener.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/empty_bg_drawable.h"
#include "painter/f_white_board_painter.h"
#include "plugins/pelorin_plugin.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

void FWhiteBoardStatusPage::initPageManager() {
  auto manager = std::make_shared<FPageManager>(1920, 1080);
  manager->addListener(&s_);
  manager->generatePage();
  manager->selectPage(0);
  manager_ = manager;
}

// What a worker's write of an export ended with (outside the anonymous namespace: the export's
// coroutine frame holds one).
struct FSnapShotWrite {
  bool written = false;
  QString error;
};

namespace {

FWhiteBoardStatusPage::SaveFileFactory& saveFileFactory() {
  static FWhiteBoardStatusPage::SaveFileFactory factory;
  return factory;
}

bool savePngThrough(const QImage& image, const QString& path,
                    const FWhiteBoardStatusPage::SaveFileFactory& factory, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (image.isNull()) return fail(QStringLiteral("no image"));
  // Encoded in memory first, so the file sees one write whose result can be checked.
  QByteArray png;
  {
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
      return fail(QStringLiteral("PNG encoding failed"));
    }
  }
  std::unique_ptr<QSaveFile> file = factory ? factory(path) : std::make_unique<QSaveFile>(path);
  // Unbuffered: a buffered write reports success before the bytes reach the disk.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file->errorString());
  const auto abandon = [&](const QString& why) {
    file->cancelWriting();
    return fail(why);
  };
  for (qint64 done = 0; done < png.size();) {
    const qint64 n = file->write(png.constData() + done, png.size() - done);
    if (n <= 0)
      return abandon(file->errorString().isEmpty() ? QStringLiteral("short write")
                                                   : file->errorString());
    done += n;
  }
  if (!file->flush()) return abandon(file->errorString());
  if (!file->commit()) return fail(file->errorString());
  return true;
}

// One export after another: the file a path ends with is the last one asked for. An export
// asked for is written even when the application ends meanwhile.
QThreadPool& snapShotPool() {
  static QThreadPool pool;
  static const bool ready = [] {
    pool.setMaxThreadCount(1);
    qAddPostRoutine([] { pool.waitForDone(); });
    return true;
  }();
  (void)ready;
  return pool;
}

// Drawing and encoding a large page take seconds: a worker draws the page's copy, encodes and
// writes it, and the coroutine goes on when it is done.
QFuture<FSnapShotWrite> writeSnapShotOnWorker(std::shared_ptr<const FPage::SnapShotCopy> page,
                                              QString path,
                                              FWhiteBoardStatusPage::SaveFileFactory factory) {
  auto promise = std::make_shared<QPromise<FSnapShotWrite>>();
  QFuture<FSnapShotWrite> future = promise->future();
  promise->start();
  snapShotPool().start(
      [promise, page = std::move(page), path = std::move(path), factory = std::move(factory)] {
        FSnapShotWrite result;
        result.written = savePngThrough(FPage::drawSnapShot(*page), path, factory, &result.error);
        promise->addResult(result);
        promise->finish();
      });
  return future;
}

}  // namespace

void FWhiteBoardStatusPage::changePageManager(const std::shared_ptr<FPageManager>& manager) {
  if (!manager) return;
  if (manager_) {
    // A stroke under way goes on on the history's page. Anything else in progress ends and is
    // sent from the page it is drawn on, as at a change of page: the history's pages replace
    // that page, and what is not logged yet is drawn again on them.
    for (const auto& d : s_.dispatchers())
      if (const auto g = d->activeGesture(); g && !g->drawsOnOverPageChange()) g->stop();
    if (const auto& painter = s_.painter(); painter && painter->queue())
      painter->queue()->drainNow();
    manager_->removeListener(&s_);
    manager_->release();
  }
  manager_ = manager;
  manager->addListener(&s_);
  // A history that made no page must not leave the board without one to draw on.
  if (!manager->getActivePage()) {
    if (manager->pages.empty()) manager->generatePage();
    manager->selectPage(0);
  }
  if (switchListener_) switchListener_->onPageManagerChange();
  currentPage_ = manager->getActivePage();
  for (const auto& d : s_.dispatchers()) d->attachPage(currentPage_);
  s_.drawOnOn(currentPage_);
  const auto& painter = s_.painter();
  if (currentPage_) {
    currentPage_->setPainter(painter);
    currentPage_->reload();
  }
  if (painter) {
    painter->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::first_draw));
  }
}

void FWhiteBoardStatusPage::onPageManagerChangedFromHistoryData(
    const std::shared_ptr<FPageManager>& manager) {
  changePageManager(manager);
  const auto page = s_.activePage();
  if (page && page->actionManager) page->actionManager->forceUpdateActionStatus();
}

void FWhiteBoardStatusPage::setDefaultPageBgDrawable() {
  setPageBackgroundDrawable(GlobalDataManager::instance().isInfinity ? WBBgType::empty
                                                                     : WBBgType::dot);
}

void FWhiteBoardStatusPage::setPageBackgroundDrawable(int type) {
  if (!manager_ || manager_->pages.empty()) return;
  std::shared_ptr<FPageBgDrawable> background;
  if (type == WBBgType::dot) {
    auto dot = std::make_shared<DotDrawable>();
    dot->setBgColor(DefaultBgColors::DarkBgColor());
    dot->dotColor = DefaultBgColors::DotColor();
    background = dot;
  } else if (type == WBBgType::empty) {
    background = std::make_shared<EmptyBgDrawable>();
  } else {
    return;
  }
  manager_->pages.front()->setBackground(background);
}

QCoro::Task<std::optional<std::string>> FWhiteBoardStatusPage::exportSinglePage(
    QString path, std::optional<QImage> bgImage) {
  QPointer<FWhiteBoardStatusState> state(&s_);
  const auto page = s_.activePage();
  if (!page) {
    PelorinPlugin::logRefusal("SnapShot", "the board has no current page; nothing is exported");
    co_return std::nullopt;
  }
  const auto& g = GlobalDataManager::instance();
  auto copy = page->copyForSnapShot(g.getDrawerWidth(), g.getDrawerHeight(), bgImage);
  ++exporting_;
  const FSnapShotWrite result =
      co_await writeSnapShotOnWorker(std::move(copy), path, saveFileFactory());
  if (state) --state->pages().exporting_;
  if (!result.written) {
    // Said as a refusal: the host was answered long ago, and its user learns it only here.
    PelorinPlugin::logRefusal("SnapShot", "cannot write " +
                                              logExcerpt(path.toStdString()).toStdString() + ": " +
                                              result.error.toStdString());
    co_return std::nullopt;
  }
  const std::string written = path.toStdString();
  if (state) state->toolbar().hostPlugin().snapShotSaveSucCallback(written);
  co_return written;
}

std::optional<QImage> FWhiteBoardStatusPage::decodeBackgroundImage(const std::string& base64) {
  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(base64),
      QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
    qDebug().noquote() << "SnapShot: bgImg is not Base64";
    return std::nullopt;
  }
  QImage image = QImage::fromData(decoded.decoded);
  if (image.isNull()) {
    qDebug().noquote() << "SnapShot: bgImg is not an image";
    return std::nullopt;
  }
  return image;
}

void FWhiteBoardStatusPage::setSaveFileFactory(SaveFileFactory factory) {
  saveFileFactory() = std::move(factory);
}

bool FWhiteBoardStatusPage::_saveImageAsPNG(const QImage& image, const QString& path,
                                            QString* error) {
  return savePngThrough(image, path, saveFileFactory(), error);
}
