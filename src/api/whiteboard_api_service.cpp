#include "api/whiteboard_api_service.h"

#include <QNetworkRequest>

namespace {
constexpr int kMaxRedirects = 5;
}

QNetworkReply* WhiteboardApiService::downloadImage(const QUrl& url, int receiveTimeoutMs) {
  QNetworkRequest request(client_.baseUrl.resolved(url));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(receiveTimeoutMs);
  return client_.client()->get(request);
}
