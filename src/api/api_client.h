#pragma once

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

// The one HTTP client of the process, made on first use (after the application object).
class ApiClient {
 public:
  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kReceiveTimeoutMs = 30000;

  static ApiClient& instance();

  QNetworkAccessManager* client();
  // Relative URLs are resolved against it; background images come with absolute ones.
  QUrl baseUrl;

 private:
  ApiClient() = default;
  QPointer<QNetworkAccessManager> client_;
};
