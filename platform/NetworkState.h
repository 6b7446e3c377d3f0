// In place of the Windows network-sense call IsNetworkAlive: whether this
// computer has a network link, i.e. a network interface other than the
// loopback that is up and running. Tests fix the answer.
#pragma once

#include <optional>

namespace platform::NetworkState {

bool isNetworkAlive();
void setFixedAnswer(std::optional<bool> alive);  // std::nullopt: ask the system

}  // namespace platform::NetworkState
