#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The kinds of connection the platform reports; none when there is no network.
enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, none, vpn, other };

QString connectivityResultName(ConnectivityResult type);

// True when both hold the same types as many times in all, whatever their order.
bool compareConnectivityLists(const QList<ConnectivityResult>& a,
                              const QList<ConnectivityResult>& b);

struct NetworkStatus {
  QList<ConnectivityResult> connectivity{ConnectivityResult::none};
  bool isInternetAvailable = false;

  bool operator==(const NetworkStatus& other) const {
    return isInternetAvailable == other.isInternetAvailable &&
           compareConnectivityLists(connectivity, other.connectivity);
  }
  QString toString() const;
};

Q_DECLARE_METATYPE(NetworkStatus)
