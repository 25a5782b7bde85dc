#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The link states, carrying the library's event codes.
enum class ConnectionStatus {
  startConnect = 0,
  connecting = 1,
  connected = 2,
  disConnected = 3,
  failed = 4,
  closed = 99
};

std::optional<ConnectionStatus> connectionStatusFromValue(int64_t code);
QString connectionStatusName(ConnectionStatus status);
