#pragma once

#include <QNetworkReply>
#include <QUrl>

#include "api/api_client.h"

// The HTTP requests of the board.
class WhiteboardApiService {
 public:
  explicit WhiteboardApiService(ApiClient& client = ApiClient::instance()) : client_(client) {}

  // A GET whose body is read as it arrives. The reply is the caller's; aborting it cancels the
  // download. A redirect is answered as it is, not followed.
  QNetworkReply* downloadImage(const QUrl& url, int receiveTimeoutMs);

  ApiClient& apiClient() { return client_; }

 private:
  ApiClient& client_;
};
