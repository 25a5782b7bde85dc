#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <optional>

#include "utils/network_source.h"
#include "utils/network_status.h"

// Reports each real change of the network as a NetworkStatus: the connection types and whether
// the internet is reachable. It knows nothing of what listens.
class NetworkMonitor : public QObject {
  Q_OBJECT
 public:
  explicit NetworkMonitor(std::unique_ptr<NetworkSource> source = makeDefaultNetworkSource(),
                          QObject* parent = nullptr);
  ~NetworkMonitor() override;

  // Begins watching; a second call does nothing.
  void start();
  // Stops watching; nothing more is reported, also what was on its way.
  void dispose();

 signals:
  // Statuses arrive through the event queue, in the order they were pushed.
  void onStatusChanged(const NetworkStatus& status);

 private:
  QCoro::Task<> onConnectivity(QList<ConnectivityResult> types);
  QCoro::Task<> initialCheck();
  void push(const QList<ConnectivityResult>& types, bool reachable);

  std::unique_ptr<NetworkSource> source_;
  QMetaObject::Connection connectivitySubscription_;
  QMetaObject::Connection checkerSubscription_;
  bool started_ = false;
  bool closed_ = false;
  QList<ConnectivityResult> lastTypes_{ConnectivityResult::none};
  bool lastReachable_ = false;
  std::optional<NetworkStatus> lastStatus_;
};
