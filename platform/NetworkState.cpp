/*
 * Walks the system's interface list for one usable IP interface. isNetworkAlive gives that answer
 * unless a fixed one is stored, which then holds for the whole process until std::nullopt clears
 * it.
 */
#include "NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform::NetworkState {
namespace {
std::optional<bool> fixedAnswer;
}

bool connected(long& flags)
{
    flags = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        // An entry can come without an address, so the pointer is tested before the family is read
        // through it.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const bool up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        const int family = entry->ifa_addr->sa_family;
        found = up && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    if (found)
        flags = ConnectionLan;
    return found;
}

bool isNetworkAlive()
{
    if (fixedAnswer)
        return *fixedAnswer;
    long flags = 0;
    return connected(flags);
}

void setFixedAnswer(std::optional<bool> alive)
{
    fixedAnswer = alive;
}

}  // namespace platform::NetworkState
