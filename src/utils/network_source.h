#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

#include "utils/network_status.h"

// Where the network monitor learns about the computer's network.
class NetworkSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~NetworkSource() override = default;

  virtual QCoro::Task<QList<ConnectivityResult>> checkConnectivity() = 0;
  // Whether the internet is reachable right now.
  virtual QCoro::Task<bool> hasInternetAccess() = 0;

 signals:
  void connectivityChanged(const QList<ConnectivityResult>& types);
  void reachabilityChanged(bool connected);
};

// QNetworkInformation where a backend loads; otherwise one fixed reachable status, and a log
// line that says why.
std::unique_ptr<NetworkSource> makeDefaultNetworkSource();

// Loads the QNetworkInformation backend once per process, if it is not loaded yet; whether one
// is available. The first load opens plugins and asks the system for its network (tens of
// milliseconds): start-up calls it, so that a join does not wait for it.
bool loadNetworkBackend();

// Whether the platform's network service may be asked (on by default). The test suite turns it
// off, so that its boards depend neither on the machine's network service nor on its D-Bus.
void setPlatformNetworkAllowed(bool allowed);
