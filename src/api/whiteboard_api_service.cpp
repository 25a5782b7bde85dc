#include "api/whiteboard_api_service.h"

#include <QNetworkRequest>

QNetworkReply* WhiteboardApiService::downloadImage(const QUrl& url, int receiveTimeoutMs) {
  QNetworkRequest request(client_.baseUrl.resolved(url));
  // The caller follows redirects itself, checking every hop as it checked the first URL.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(receiveTimeoutMs);
  return client_.client()->get(request);
}
