#include "NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace platform::NetworkState {
namespace {
std::optional<bool> fixedAnswer;
}

bool isNetworkAlive()
{
    if (fixedAnswer)
        return *fixedAnswer;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool alive = false;
    for (ifaddrs* entry = interfaces; entry && !alive; entry = entry->ifa_next) {
        unsigned flags = entry->ifa_flags;
        alive = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(interfaces);
    return alive;
}

void setFixedAnswer(std::optional<bool> alive)
{
    fixedAnswer = alive;
}

}  // namespace platform::NetworkState
