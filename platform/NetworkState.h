// Whether this machine has a network connection, in place of the original
// platform's Internet connection state: a network interface other than the
// loopback that is up, running and has an address.
#pragma once

#include <optional>

namespace platform::NetworkState {

// The original's description bits of the connection.
enum Flags : long { ConnectionModem = 0x01, ConnectionLan = 0x02, ConnectionOffline = 0x20 };

// True when connected; flags receive ConnectionLan then, 0 otherwise.
bool connected(long& flags);

// In place of the network-sense call IsNetworkAlive (the connection set-up
// asks it after a failed connect): connected(), or the answer a test fixed.
bool isNetworkAlive();
void setFixedAnswer(std::optional<bool> alive);  // std::nullopt: ask the system

}  // namespace platform::NetworkState
