#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

#include "api/api_client.h"
#include "api/whiteboard_api_service.h"

// Background pictures fetched once and kept in a cache folder under the MD5 of their URL, so
// that later requests, in this run or a later one, read the file instead.
//
// The URL comes from a peer, so a download is accepted only when it is http(s), answers 2xx,
// arrives complete, stays under the body cap and decodes as an image; only then is it renamed
// into the cache, under a name made from the peer's URL whatever a redirect leads to. A few
// redirects are followed, each checked as the first URL was. One download runs per URL; asking
// again while it runs waits for the same one.
class WhiteboardRepository : public QObject {
 public:
  // Bytes a picture may have; a body past this is refused.
  static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;
  // Redirects followed for one picture.
  static constexpr int kMaxRedirects = 5;

  // Exactly one of the two is set.
  using DownloadCallback =
      std::function<void(std::optional<QString> path, std::optional<QString> error)>;

  explicit WhiteboardRepository(WhiteboardApiService service = WhiteboardApiService(),
                                QObject* parent = nullptr);
  // Downloads still running are dropped silently.
  ~WhiteboardRepository() override;

  // The cached file's path through onDone: at once when it is there, else once downloaded.
  void downloadWhiteboardImage(const QString& url, const QString& folder, DownloadCallback onDone);

  // A redirect may lead to http(s) only, and from https only to https.
  static bool isAllowedRedirect(const QUrl& from, const QUrl& to);

  static QString md5Hash(const QString& text);
  // MD5 of the URL, ".", the extension of the URL's path when allowed, else "png".
  static QString cacheFileName(const QString& url);
  // The per-user cache folder under the temporary directory.
  static QString defaultCacheFolder();
  // Creates the folder (mode 0700) or checks that an existing one is a real folder of this user
  // and open to nobody else (tightening it when it is this user's).
  static bool ensurePrivateFolder(const QString& folder, QString* error);

  // Settings (tests shorten them).
  qint64 maxBodyBytes = kMaxBodyBytes;
  int connectTimeoutMs = ApiClient::kConnectTimeoutMs;
  int receiveTimeoutMs = ApiClient::kReceiveTimeoutMs;

 private:
  class Download;
  void finish(Download* d, std::optional<QString> result, std::optional<QString> error);

  WhiteboardApiService service_;
  // By target path: the running download and everyone waiting for it.
  std::map<QString, Download*> downloads_;
};
