/*
 * Fetches pictures over HTTP into a cache folder and hands each caller the cached path or an
 * error. A request is checked, the folder prepared and the cache file looked up; only a miss
 * starts a download, and further requests for the same path join it through downloads_. The
 * download follows redirects hop by hop, collects the body in a temporary file, decodes it as a
 * test and renames it into place. Success and failure both report through finish, which removes
 * the entry before it calls anyone back.
 */
#include "api/whiteboard_repository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const std::set<QString>& allowedExtensions() {
  static const std::set<QString> s = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
  return s;
}

bool isFetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

QString sizeText(qint64 bytes) { return QString::number(bytes) + " bytes"; }

}  // namespace

// One running download: body into a temporary file beside the cache file, renamed into place
// only when everything checks out.
class WhiteboardRepository::Download : public QObject {
 public:
  Download(WhiteboardRepository& repo, QUrl url, QString path)
      : QObject(&repo), repo_(repo), path_(std::move(path)) {
    // Being in the same folder as the cache file keeps the final rename within one file system.
    temp_.setFileTemplate(path_ + QStringLiteral(".XXXXXX.part"));
    if (!temp_.open()) {
      failLater(QStringLiteral("cannot create the download file: ") + temp_.errorString());
      return;
    }
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("connection timed out")); });
    startHop(std::move(url));
  }

  ~Download() override { dropReply(); }

  std::vector<DownloadCallback> waiting;

 private:
  void dropReply() {
    if (!reply_) return;
    // Disconnecting first keeps the later abort from calling onFinished. The timer's context is
    // the reply, not this object, so the cleanup still runs when the download is deleted before
    // it.
    reply_->disconnect(this);
    // Aborting from within one of the reply's own signals upsets it: let that signal end first.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    QTimer::singleShot(0, reply, [reply] {
      if (reply->isRunning()) reply->abort();
      reply->deleteLater();
    });
  }

  void startHop(QUrl url) {
    url_ = std::move(url);
    reply_ = repo_.service_.downloadImage(url_, repo_.receiveTimeoutMs);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &Download::onHeaders);
    connect(reply_, &QNetworkReply::readyRead, this, &Download::onData);
    connect(reply_, &QNetworkReply::finished, this, &Download::onFinished);
    // Each hop gets the full connection time anew; the first headers or data stop the timer.
    connectTimer_.start(repo_.connectTimeoutMs);
  }

  int status() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

  bool isRedirect() const {
    const int code = status();
    // A 3xx answer without a target, such as 304, is no redirect here and fails the status check
    // instead.
    return code >= 300 && code <= 399 &&
           !reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isEmpty();
  }

  // The reply is a redirect: the next hop is under way, or the download has failed.
  bool followedRedirect() {
    if (!isRedirect()) return false;
    // A relative target is resolved against the hop that sent it, not against the first URL.
    const QUrl next =
        url_.resolved(reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    if (++redirects_ > kMaxRedirects) {
      fail(QStringLiteral("more than %1 redirects").arg(kMaxRedirects));
    } else if (!isAllowedRedirect(url_, next)) {
      fail(QStringLiteral("redirect refused: ") + url_.toString() + QStringLiteral(" -> ") +
           next.toString());
    } else {
      dropReply();
      startHop(next);
    }
    // True after a refusal as well: reply_ is by now null or belongs to the next hop, so the
    // caller has to stop.
    return true;
  }

  void onHeaders() {
    if (!reply_) return;
    connectTimer_.stop();
    if (followedRedirect()) return;
    const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (code.isValid() && (code.toInt() < 200 || code.toInt() > 299)) {
      fail(QStringLiteral("HTTP status ") + QString::number(code.toInt()));
      return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // An announced length over the limit fails before the body is taken in; a missing or
    // understated one is caught by the count in onData.
    if (length.isValid() && length.toLongLong() > repo_.maxBodyBytes) {
      fail(QStringLiteral("the picture is larger than ") + sizeText(repo_.maxBodyBytes));
    }
  }

  void onData() {
    if (!reply_ || !reply_->isOpen()) return;
    connectTimer_.stop();
    const QByteArray chunk = reply_->readAll();
    if (isRedirect()) return;  // its body is not the picture
    received_ += chunk.size();
    if (received_ > repo_.maxBodyBytes) {
      fail(QStringLiteral("the picture is larger than ") + sizeText(repo_.maxBodyBytes));
      return;
    }
    if (temp_.write(chunk) != chunk.size()) {
      fail(QStringLiteral("cannot write the download file: ") + temp_.errorString());
    }
  }

  void onFinished() {
    if (!reply_) return;
    connectTimer_.stop();
    if (followedRedirect()) return;
    // Takes what arrived since the last readyRead. That can itself fail and clear reply_, hence
    // the second check.
    onData();
    if (!reply_) return;
    if (reply_->error() == QNetworkReply::OperationCanceledError) {
      // Not aborted by us (that drops the reply first): the receive time-out.
      fail(QStringLiteral("no data received for ") + QString::number(repo_.receiveTimeoutMs) +
           QStringLiteral(" ms"));
      return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
      fail(reply_->errorString());
      return;
    }
    const int code = status();
    if (code < 200 || code > 299) {
      fail(QStringLiteral("HTTP status ") + QString::number(code));
      return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != received_) {
      fail(QStringLiteral("the body ended after ") + sizeText(received_) + QStringLiteral(" of ") +
           sizeText(length.toLongLong()));
      return;
    }
    dropReply();
    commit();
  }

  void commit() {
    // Writes are buffered, so a full disk may show only at this flush.
    if (!temp_.flush()) {
      fail(QStringLiteral("cannot write the download file: ") + temp_.errorString());
      return;
    }
    temp_.close();
    QImageReader reader(temp_.fileName());
    // The pixels are really decoded, so an HTML page served with status 200 is refused here.
    if (reader.read().isNull()) {
      fail(QStringLiteral("the download is not a picture: ") + reader.errorString());
      return;
    }
    std::error_code ec;
    // Unlike QFile::rename, this replaces a file that already exists at the target.
    std::filesystem::rename(temp_.fileName().toStdString(), path_.toStdString(), ec);
    if (ec) {
      fail(QStringLiteral("cannot move the picture into the cache: ") +
           QString::fromStdString(ec.message()));
      return;
    }
    // The temporary name is gone after the rename, which leaves temp_ nothing to remove.
    temp_.setAutoRemove(false);
    done_ = true;
    repo_.finish(this, path_, std::nullopt);
  }

  void fail(const QString& error) {
    // The first outcome wins, so the waiting callers are told once.
    if (done_) return;
    done_ = true;
    dropReply();
    connectTimer_.stop();
    temp_.close();
    temp_.remove();
    repo_.finish(this, std::nullopt, error);
  }

  // From the constructor: the caller hears of it after it has returned, as of any other failure.
  void failLater(const QString& error) {
    // The constructor runs before downloadWhiteboardImage has stored the pointer in downloads_ and
    // added the callback. Failing at once, finish would not find the entry and the caller would
    // never hear of it.
    QTimer::singleShot(0, this, [this, error] { fail(error); });
  }

  WhiteboardRepository& repo_;
  const QString path_;
  QUrl url_;  // of the hop under way
  int redirects_ = 0;
  QTemporaryFile temp_;
  QNetworkReply* reply_ = nullptr;
  QTimer connectTimer_;
  qint64 received_ = 0;
  bool done_ = false;
};

WhiteboardRepository::WhiteboardRepository(WhiteboardApiService service, QObject* parent)
    : QObject(parent), service_(service) {}

// Waiting callbacks are dropped uncalled. The downloads are deleted by the QObject base, after
// this class's own members, so ~Download must not use repo_.
WhiteboardRepository::~WhiteboardRepository() {
  for (auto& [path, d] : downloads_) d->waiting.clear();
  downloads_.clear();
  // The children (the downloads) go with the QObject base, quietly.
}

bool WhiteboardRepository::isAllowedRedirect(const QUrl& from, const QUrl& to) {
  // Moving from https to http is refused; from http to https is allowed.
  const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                         to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
  return isFetchable(to) && !downgrade;
}

QString WhiteboardRepository::md5Hash(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The hash covers the whole URL text, query included, so equal file names from different URLs do
// not collide. The extension comes from the path alone: "a/b.JPG?v=2" gives jpg, while "a/b.svg"
// or a name without a dot gives png.
QString WhiteboardRepository::cacheFileName(const QString& url) {
  const QString fileName = QUrl(url).path().section(QLatin1Char('/'), -1);
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  if (!allowedExtensions().count(ext)) ext = QStringLiteral("png");
  return md5Hash(url) + QLatin1Char('.') + ext;
}

QString WhiteboardRepository::defaultCacheFolder() {
#ifdef Q_OS_UNIX
  const QString user = QString::number(::getuid());
#else
  const QString user = qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
  return QDir::tempPath() + QStringLiteral("/whiteboard-backgrounds-") + user;
}

bool WhiteboardRepository::ensurePrivateFolder(const QString& folder, QString* error) {
  const QFileInfo parent(QFileInfo(folder).absolutePath());
  if (!parent.exists() && !QDir().mkpath(parent.absoluteFilePath())) {
    *error = QStringLiteral("cannot create ") + parent.absoluteFilePath();
    return false;
  }
  const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  QFileInfo info(folder);
  if (!info.exists() && !QDir().mkdir(folder, ownerOnly)) {
    *error = QStringLiteral("cannot create the cache folder ") + folder;
    return false;
  }
  // QFileInfo caches what it read, so without this a folder made just now would still look absent.
  info.refresh();
  // isDir follows a link to its target, so a link needs its own test.
  if (info.isSymLink() || !info.isDir()) {
    *error = QStringLiteral("the cache folder is not a folder: ") + folder;
    return false;
  }
#ifdef Q_OS_UNIX
  if (info.ownerId() != ::getuid()) {
    *error = QStringLiteral("the cache folder belongs to another user: ") + folder;
    return false;
  }
#endif
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther;
  // A folder of the user's own with mode 755 is narrowed to 700 rather than refused.
  if ((info.permissions() & others) && !QFile::setPermissions(folder, ownerOnly)) {
    *error = QStringLiteral("cannot make the cache folder private: ") + folder;
    return false;
  }
  return true;
}

// A refused URL, a folder error or a cache hit calls onDone before this returns; a download calls
// it later. Callers must cope with both.
void WhiteboardRepository::downloadWhiteboardImage(const QString& url, const QString& folder,
                                                   DownloadCallback onDone) {
  const QUrl target = service_.apiClient().baseUrl.resolved(QUrl(url));
  if (!isFetchable(target)) {
    onDone(std::nullopt, QStringLiteral("only http and https pictures are fetched: ") + url);
    return;
  }
  QString error;
  if (!ensurePrivateFolder(folder, &error)) {
    onDone(std::nullopt, error);
    return;
  }
  const QString path = QDir(folder).filePath(cacheFileName(url));
  // Downloads get this name only once complete and decoded, so finding the file is enough.
  if (QFileInfo(path).isFile()) {
    onDone(path, std::nullopt);
    return;
  }
  // A new path inserts a null pointer, which starts the download; a path already running only
  // gains another callback.
  auto& running = downloads_[path];
  if (!running) running = new Download(*this, target, path);
  running->waiting.push_back(std::move(onDone));
}

void WhiteboardRepository::finish(Download* d, std::optional<QString> result,
                                  std::optional<QString> error) {
  const auto it = std::find_if(downloads_.begin(), downloads_.end(),
                               [d](const auto& entry) { return entry.second == d; });
  if (it == downloads_.end()) return;
  // The callbacks are moved out and the entry erased before any call, so one that asks for the
  // same picture again does not join a finished download.
  const std::vector<DownloadCallback> waiting = std::move(d->waiting);
  downloads_.erase(it);
  // Deletion waits for the event loop because finish is called from within d's own methods.
  d->deleteLater();
  // A caller may drop the repository while being told.
  const QPointer<WhiteboardRepository> self(this);
  for (const auto& onDone : waiting) {
    if (!self) return;
    onDone(result, error);
  }
}
