/*
 * Finds a free loopback port by binding a socket to it and closing that socket again.
 * freeLocalPort tries random ports below the outgoing range first and leaves the choice to the
 * kernel when that fails.
 */
#include "FreePort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace testsupport {

namespace {

// Whether a socket could be bound to 127.0.0.1:port (0: any port the kernel
// picks); the port bound, 0 when none.
quint16 bindLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    quint16 bound = 0;
    // getsockname tells which port was bound, which matters when 0 was asked for.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    ::close(fd);
    return bound;
}

// The lowest port the kernel gives outgoing connections.
int outgoingRangeStart()
{
    int low = 32768;
    int high = 0;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        // A partly read line may already have changed low, so the default is put back.
        if (std::fscanf(range, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(range);
    }
    return low;
}

}  // namespace

quint16 freeLocalPort()
{
    constexpr int kLowest = 10000;
    const int below = outgoingRangeStart();
    // A range starting at 32768 leaves 10000 to 32767 to pick from; one starting at 10500 leaves
    // too few, and the kernel picks.
    if (below - kLowest >= 1000) {
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> pick(kLowest, below - 1);
        for (int attempt = 0; attempt < 200; ++attempt)
            if (const quint16 port = bindLoopback(quint16(pick(random))))
                return port;
    }
    return bindLoopback(0);
}

}  // namespace testsupport
