/*
 * Accepts loopback connections and relays each to the database server while counting the client
 * messages that close an exchange. The acceptor thread starts one serving thread per connection,
 * which handles the start-up packets, connects onward and then forwards the client's bytes, with a
 * second thread carrying the answers back. The threads share the atomic counter and, under the
 * mutex, the list of sockets. Blocking calls are ended by shutting sockets down, and the
 * destructor relies on that order: shut down, join, then close.
 */
#include "WireCounter.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

constexpr uint32_t kSslRequest = 80877103;
constexpr uint32_t kGssEncRequest = 80877104;

// A stream read may return fewer bytes than asked for, hence the loop. End of stream and errors
// both give false.
bool readExactly(int fd, char* buffer, size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, buffer, size);
        if (got <= 0)
            return false;
        buffer += got;
        size -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const char* buffer, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer show up as a failed send instead of a SIGPIPE, which by
        // default would end the whole process.
        ssize_t sent = ::send(fd, buffer, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        buffer += sent;
        size -= size_t(sent);
    }
    return true;
}

uint32_t bigEndian32(const char* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return ntohl(value);
}

// Follows the client's typed messages (a type byte, then an int32 length
// that counts itself) across reads of any size.
class MessageFollower {
public:
    explicit MessageFollower(std::atomic<long long>& exchanges) : exchanges_(exchanges) {}

    // State is kept between calls, so a header or body may be split anywhere. For a 'Q' with
    // length 12, five header bytes are gathered, the exchange is counted, and 8 body bytes are
    // skipped before the next type byte is expected. An 'S' has length 4 and no body, so the next
    // byte starts a new message.
    void feed(const char* bytes, size_t size)
    {
        while (size > 0) {
            if (bodyLeft_ > 0) {
                size_t skip = size < bodyLeft_ ? size : size_t(bodyLeft_);
                bodyLeft_ -= skip;
                bytes += skip;
                size -= skip;
                continue;
            }
            header_[headerHave_++] = *bytes++;
            --size;
            if (headerHave_ < 5)
                continue;
            headerHave_ = 0;
            uint32_t length = bigEndian32(header_ + 1);
            bodyLeft_ = length >= 4 ? length - 4 : 0;
            if (header_[0] == 'Q' || header_[0] == 'S')
                ++exchanges_;
        }
    }

private:
    std::atomic<long long>& exchanges_;
    char header_[5] = {};
    int headerHave_ = 0;
    uint64_t bodyLeft_ = 0;
};

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

WireCounter::WireCounter(std::string serverHost, int serverPort)
    : serverHost_(std::move(serverHost)), serverPort_(serverPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so the kernel picks a free one at bind; getsockname then reads it
    // back into the same address.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closeQuietly(listener_);
        throw std::runtime_error(std::string("the counting proxy cannot listen: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // Started last, when nothing can throw any more and the listening socket and port are in
    // place.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

WireCounter::~WireCounter()
{
    // Shutting the listener down wakes the blocked accept. The acceptor is joined first because it
    // alone adds to threads_; after that the list can be walked without the lock.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    closeQuietly(listener_);
    {
        // Serving threads may still be adding their server sockets, so the list is locked. The
        // shutdown makes their blocked reads return.
        std::lock_guard lock(mutex_);
        for (int fd : sockets_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : threads_)
        thread.join();
    // Closed only after every thread has ended: a descriptor closed earlier could be reused by the
    // system while a thread still worked with the old number.
    for (int fd : sockets_)
        closeQuietly(fd);
}

void WireCounter::remember(int fd)
{
    std::lock_guard lock(mutex_);
    sockets_.push_back(fd);
}

void WireCounter::acceptLoop()
{
    while (!stopping_) {
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // These two concern a single call or connection, so accepting goes on. Other errors,
            // including the one caused by the destructor's shutdown, end the loop.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Must come before the lock below: remember takes the same mutex, which is not recursive,
        // and would deadlock.
        remember(client);
        std::lock_guard lock(mutex_);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

int WireCounter::connectToServer() const
{
    if (!serverHost_.empty() && serverHost_[0] == '/') {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // PostgreSQL names its socket file after the port, so the folder "/tmp" with port 5432
        // gives "/tmp/.s.PGSQL.5432".
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/.s.PGSQL.%d", serverHost_.c_str(), serverPort_);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        closeQuietly(fd);
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(serverHost_.c_str(), std::to_string(serverPort_).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // A host name can resolve to several addresses; they are tried in order, and resetting fd to
    // -1 after a failed connect lets the loop go on to the next.
    for (addrinfo* entry = found; entry && fd < 0; entry = entry->ai_next) {
        fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd >= 0 && ::connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
            closeQuietly(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0 && serverHost_[0] != '/') {
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// One client connection: the start-up packets (an encryption request is
// answered "no" here), then both directions forwarded as they come, the
// client's messages followed and counted.
void WireCounter::serve(int client)
{
    std::vector<char> packet;
    for (;;) {
        char head[4];
        if (!readExactly(client, head, 4))
            return;
        uint32_t length = bigEndian32(head);
        // The length counts its own 4 bytes and the 4-byte code after it, so 8 is the least; the
        // upper bound keeps a garbled length from sizing the buffer.
        if (length < 8 || length > 10000)
            return;
        packet.assign(head, head + 4);
        packet.resize(length);
        if (!readExactly(client, packet.data() + 4, length - 4))
            return;
        uint32_t code = bigEndian32(packet.data() + 4);
        // After a refusal the client sends another packet on the same connection, so the loop
        // reads again until one is not an encryption request.
        if (code != kSslRequest && code != kGssEncRequest)
            break;
        if (!writeAll(client, "N", 1))
            return;
    }
    int server = connectToServer();
    if (server < 0)
        return;
    remember(server);
    // Passed on whole, including the length already read, and kept from the follower because a
    // start-up packet has no type byte.
    if (!writeAll(server, packet.data(), packet.size()))
        return;

    // Each direction blocks in its own read. When one ends it shuts down the other side's socket,
    // which wakes the opposite loop, so both finish together.
    std::thread answers([client, server] {
        char buffer[65536];
        for (;;) {
            ssize_t got = ::read(server, buffer, sizeof buffer);
            if (got <= 0 || !writeAll(client, buffer, size_t(got)))
                break;
        }
        ::shutdown(client, SHUT_RDWR);
    });
    MessageFollower follower(exchanges_);
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        // Counted before it is forwarded, so by the time the client sees the answer the exchange
        // is already in the total.
        follower.feed(buffer, size_t(got));
        if (!writeAll(server, buffer, size_t(got)))
            break;
    }
    ::shutdown(server, SHUT_RDWR);
    answers.join();
}

}  // namespace bench
