/*
 * Supplies the monitor with its view of the network. One source translates QNetworkInformation's
 * transport medium and reachability into the program's own types and signals a change of either;
 * the other always answers with a reachable connection of type other. makeDefaultNetworkSource
 * picks the first only if loadNetworkBackend finds a usable backend, and that asks Qt nothing
 * while the platform is switched off or no system bus is found.
 */
#include "utils/network_source.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkInformation>
#include <atomic>

namespace {

class QtNetworkSource : public NetworkSource {
 public:
  // types() reads info_ here, so info_ has to stay declared before lastTypes_: members are
  // initialised in the order of their declaration.
  explicit QtNetworkSource(QNetworkInformation* info) : info_(info), lastTypes_(types()) {
    connect(info_, &QNetworkInformation::transportMediumChanged, this,
            [this] { typesMayHaveChanged(); });
    connect(info_, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) {
              // Only Online counts as the internet: Unknown, Local and Site are all reported as
              // false. The types are worked out again as well, because going to or from
              // Disconnected changes them even when the medium stays the same.
              emit reachabilityChanged(r == QNetworkInformation::Reachability::Online);
              typesMayHaveChanged();
            });
  }

  QCoro::Task<QList<ConnectivityResult>> checkConnectivity() override { co_return types(); }
  QCoro::Task<bool> hasInternetAccess() override {
    co_return info_->reachability() == QNetworkInformation::Reachability::Online;
  }

 private:
  QList<ConnectivityResult> types() const {
    // Disconnected outranks the medium: with WiFi still named as the medium, the answer is none,
    // not wifi.
    if (info_->reachability() == QNetworkInformation::Reachability::Disconnected)
      return {ConnectivityResult::none};
    switch (info_->transportMedium()) {
      case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectivityResult::ethernet};
      case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectivityResult::wifi};
      case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectivityResult::mobile};
      case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectivityResult::bluetooth};
      // An unknown medium counts as other, not none, since the network is not known to be
      // disconnected. The backend is chosen for reachability alone, so it may be unable to name a
      // medium.
      default:
        return {ConnectivityResult::other};
    }
  }
  void typesMayHaveChanged() {
    const auto now = types();
    // Both signals lead here, so one change may call this twice. Going from WiFi to Disconnected
    // turns {wifi} into {none} on the first call, and the second finds nothing new.
    if (now == lastTypes_) return;
    lastTypes_ = now;
    emit connectivityChanged(now);
  }

  // Qt's process-wide instance, not owned here.
  QNetworkInformation* info_;
  QList<ConnectivityResult> lastTypes_;
};

// Containers and CI machines have no network service to ask: the loopback always works there.
class FixedNetworkSource : public NetworkSource {
 public:
  QCoro::Task<QList<ConnectivityResult>> checkConnectivity() override {
    co_return QList<ConnectivityResult>{ConnectivityResult::other};
  }
  QCoro::Task<bool> hasInternetAccess() override { co_return true; }
};

std::atomic<bool> platformAllowed{true};

// Qt asks NetworkManager over the system bus before any other backend, and its D-Bus thread
// leaks at exit where no bus answers: without a system bus there is no network service to ask.
bool hasSystemBus() {
  // Looked up once per process: a bus that appears later is not noticed.
  static const bool found =
      !qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ||
      QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));  // libdbus's default
  return found;
}

}  // namespace

void setPlatformNetworkAllowed(bool allowed) { platformAllowed = allowed; }

bool loadNetworkBackend() {
  constexpr auto kFeatures = QNetworkInformation::Feature::Reachability;
  if (!platformAllowed || !hasSystemBus()) return false;
  // An instance may have been loaded elsewhere for other features, so it counts only if it can
  // tell reachability.
  if (const auto* info = QNetworkInformation::instance())
    return info->supportedFeatures().testFlags(kFeatures);
  // Plugins do not appear while the program runs: a load that failed fails again, after the
  // same search.
  static std::atomic<bool> failed{false};
  if (failed) return false;
  const bool loaded =
      QNetworkInformation::loadBackendByFeatures(kFeatures) && QNetworkInformation::instance();
  if (!loaded) failed = true;
  return loaded;
}

std::unique_ptr<NetworkSource> makeDefaultNetworkSource() {
  if (loadNetworkBackend())
    return std::make_unique<QtNetworkSource>(QNetworkInformation::instance());
  // Switched off on purpose, so nothing is logged.
  if (!platformAllowed) return std::make_unique<FixedNetworkSource>();
  if (!hasSystemBus())
    qDebug("no system bus to ask about the network: the network counts as reachable");
  else
    qDebug().noquote() << QStringLiteral(
                              "no network information backend could be loaded (available: %1); "
                              "the network counts as reachable")
                              .arg(QNetworkInformation::availableBackends().join(", "));
  return std::make_unique<FixedNetworkSource>();
}
