#include "api/api_client.h"

#include <QCoreApplication>

ApiClient& ApiClient::instance() {
  static ApiClient inst;
  return inst;
}

QNetworkAccessManager* ApiClient::client() {
  // Owned by the application so that it goes before Qt's network machinery does.
  if (!client_) client_ = new QNetworkAccessManager(QCoreApplication::instance());
  return client_;
}
