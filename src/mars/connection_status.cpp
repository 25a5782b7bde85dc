/*
 * Turns event codes into link states and states into text names, both by a linear search of one
 * table, so a new state needs a row here or neither lookup finds it.
 */
#include "mars/connection_status.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ConnectionStatus, const char*>, 6> kStates{{
    {ConnectionStatus::startConnect, "startConnect"},
    {ConnectionStatus::connecting, "connecting"},
    {ConnectionStatus::connected, "connected"},
    {ConnectionStatus::disConnected, "disConnected"},
    {ConnectionStatus::failed, "failed"},
    {ConnectionStatus::closed, "closed"},
}};

}  // namespace

// Code 99 gives closed; 5 gives nullopt, so a number outside the enumeration is never cast to it.
std::optional<ConnectionStatus> connectionStatusFromValue(int64_t code) {
  for (const auto& [state, name] : kStates)
    if (static_cast<int64_t>(state) == code) return state;
  return std::nullopt;
}

QString connectionStatusName(ConnectionStatus status) {
  for (const auto& [state, name] : kStates)
    if (state == status) return QStringLiteral("ConnectionStatus.") + QString::fromLatin1(name);
  return QStringLiteral("ConnectionStatus.unknown");
}
