/*
 * Names connection types for text output and compares lists of them without regard to order, which
 * NetworkStatus uses for its equality.
 */
#include "utils/network_status.h"

#include <QSet>
#include <QStringList>

QString connectivityResultName(ConnectivityResult type) {
  // Indexed by the enum's value, so the order must match ConnectivityResult: bluetooth is 0, other
  // is 6.
  static const char* names[] = {"bluetooth", "wifi", "ethernet", "mobile", "none", "vpn", "other"};
  return QStringLiteral("ConnectivityResult.") + names[static_cast<int>(type)];
}

bool compareConnectivityLists(const QList<ConnectivityResult>& a,
                              const QList<ConnectivityResult>& b) {
  // Sets drop duplicates, so the sizes are compared first: [wifi, wifi] and [wifi] differ here,
  // though their sets are equal.
  if (a.size() != b.size()) return false;
  const QSet<ConnectivityResult> setA(a.begin(), a.end());
  const QSet<ConnectivityResult> setB(b.begin(), b.end());
  for (auto t : b)
    if (!setA.contains(t)) return false;
  for (auto t : a)
    if (!setB.contains(t)) return false;
  return true;
}

QString NetworkStatus::toString() const {
  QStringList names;
  for (auto t : connectivity) names << connectivityResultName(t);
  return QStringLiteral("NetworkStatus([%1], 实际可用: %2)")
      .arg(names.join(QStringLiteral(", ")),
           isInternetAvailable ? QStringLiteral("true") : QStringLiteral("false"));
}
