/*
 * Turns a source's change signals and its two awaited queries into one stream of NetworkStatus
 * reports. start connects the signals and takes a first reading; both routes end in push, which
 * drops repeats and queues the emission. dispose sets closed_, which the coroutines and the queued
 * emission test before they report.
 */
#include "utils/network_monitor.h"

#include <QPointer>

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

NetworkMonitor::~NetworkMonitor() { dispose(); }

void NetworkMonitor::start() {
  if (started_ || closed_) return;
  started_ = true;
  connectivitySubscription_ =
      connect(source_.get(), &NetworkSource::connectivityChanged, this,
              [this](const QList<ConnectivityResult>& types) { onConnectivity(types); });
  checkerSubscription_ =
      connect(source_.get(), &NetworkSource::reachabilityChanged, this, [this](bool connected) {
        lastReachable_ = connected;
        push(lastTypes_, connected);
      });
  initialCheck();
}

// closed_ stays set, so a later start does nothing.
void NetworkMonitor::dispose() {
  disconnect(connectivitySubscription_);
  disconnect(checkerSubscription_);
  closed_ = true;
  started_ = false;
}

QCoro::Task<> NetworkMonitor::onConnectivity(QList<ConnectivityResult> types) {
  // The monitor may be destroyed while this waits: self is then null, and it is tested before
  // closed_ because reading a member would touch freed memory.
  QPointer<NetworkMonitor> self(this);
  lastTypes_ = types;
  const bool reachable = co_await source_->hasInternetAccess();
  if (!self || closed_) co_return;
  lastReachable_ = reachable;
  push(lastTypes_, reachable);
}

QCoro::Task<> NetworkMonitor::initialCheck() {
  QPointer<NetworkMonitor> self(this);
  const auto types = co_await source_->checkConnectivity();
  if (!self || closed_) co_return;
  const bool reachable = co_await source_->hasInternetAccess();
  if (!self || closed_) co_return;
  lastTypes_ = types;
  lastReachable_ = reachable;
  push(types, reachable);
}

void NetworkMonitor::push(const QList<ConnectivityResult>& types, bool reachable) {
  const NetworkStatus status{types, reachable};
  // Order does not count: [wifi, vpn] after [vpn, wifi] with the same reachability is no change.
  if (lastStatus_ && *lastStatus_ == status) return;
  lastStatus_ = status;
  QMetaObject::invokeMethod(
      this,
      [this, status] {
        if (!closed_) emit onStatusChanged(status);
      },
      Qt::QueuedConnection);
}
