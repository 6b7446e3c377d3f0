// The active-mode data port on libcurl's socket callbacks: the open-socket
// callback keeps a second descriptor of the listening socket, the socket
// callback sees each accepted connection before a byte moves over it.
#include "FtpDataPort.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

// How often the wait for the server's connection asks the caller whether to
// go on: the stop is heard within this.
constexpr int kAskEveryMs = 200;

// The refused addresses named, in the log and the failure, at most: a local
// account can connect from every address of 127.0.0.0/8, each one new.
constexpr qsizetype kMostAddressesNamed = 8;

// An address as the one text inet_ntop gives for it ("" for none), so that
// the server's address and a peer's compare whatever spelling they came in.
QByteArray addressText(int family, const void* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(family, address, text, sizeof text) ? QByteArray(text) : QByteArray();
}

QByteArray canonicalAddress(const char* text)
{
    in6_addr six{};
    in_addr four{};
    if (text && ::inet_pton(AF_INET, text, &four) == 1)
        return addressText(AF_INET, &four);
    if (text && ::inet_pton(AF_INET6, text, &six) == 1)
        return addressText(AF_INET6, &six);
    return QByteArray();
}

QByteArray peerAddress(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return QByteArray();
    if (address.ss_family == AF_INET)
        return addressText(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr);
    if (address.ss_family == AF_INET6)
        return addressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr);
    return QByteArray();
}

// The port a socket is opened for: a connection goes to a port of its peer;
// only active mode's listening socket is opened for port 0, the kernel's
// choice (the port sits at the same place in both families' addresses).
int portOf(const curl_sockaddr* address)
{
    if (address->family != AF_INET && address->family != AF_INET6)
        return -1;
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_port);
}

curl_socket_t openSocket(void* port, curlsocktype, curl_sockaddr* address)
{
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0)
        static_cast<FtpDataPort*>(port)->opened(fd);
    if (fd >= 0 && portOf(address) == 0)
        static_cast<FtpDataPort*>(port)->openedListener(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

int onSocket(void* port, curl_socket_t fd, curlsocktype purpose)
{
    if (purpose != CURLSOCKTYPE_ACCEPT)
        return CURL_SOCKOPT_OK;
    return static_cast<FtpDataPort*>(port)->takeOnlyTheServer(fd) ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

bool acceptWouldWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

}  // namespace

FtpDataPort::FtpDataPort(void* curl, int acceptTimeoutMs, std::function<bool()> keepGoing,
                         std::function<void(const QByteArray&)> refused, std::function<void(int)> opened)
    : curl_(curl),
      acceptTimeoutMs_(acceptTimeoutMs),
      keepGoing_(std::move(keepGoing)),
      refused_(std::move(refused)),
      opened_(std::move(opened))
{
}

FtpDataPort::~FtpDataPort()
{
    closeListener();
}

void FtpDataPort::install()
{
    putCallbacks(this);
}

void FtpDataPort::uninstall()
{
    putCallbacks(nullptr);
}

void FtpDataPort::putCallbacks(FtpDataPort* port)
{
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, port ? openSocket : nullptr);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, port);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, port ? onSocket : nullptr);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, port);
}

void FtpDataPort::opened(int fd)
{
    if (opened_)
        opened_(fd);
}

void FtpDataPort::openedListener(int fd)
{
    // A second PORT of the same request (EPRT refused) opens a new one.
    closeListener();
    listener_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    listeningFor_.start();
}

bool FtpDataPort::isTheServer(int fd) const
{
    char* server = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_PRIMARY_IP, &server);
    const QByteArray peer = peerAddress(fd);
    return !peer.isEmpty() && peer == canonicalAddress(server);
}

void FtpDataPort::refuse(const QByteArray& address)
{
    const QByteArray shown = address.isEmpty() ? QByteArray("?") : address;
    if (refusedAddresses_.size() >= kMostAddressesNamed || refusedAddresses_.contains(shown))
        return;
    refusedAddresses_.append(shown);
    if (refused_)
        refused_(shown);
}

void FtpDataPort::closeListener()
{
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

// The connection libcurl took is the server's, or it is closed before a
// byte goes and the server's own is waited for on the kept descriptor (libcurl
// has closed its own by now, so no accept of this one can wait on it).
bool FtpDataPort::takeOnlyTheServer(int accepted)
{
    if (isTheServer(accepted)) {
        outcome_ = Outcome::Taken;
        closeListener();
        return true;
    }
    // Closed for its peer at once; the descriptor stays libcurl's.
    refuse(peerAddress(accepted));
    ::shutdown(accepted, SHUT_RDWR);
    outcome_ = Outcome::ServerNeverCame;
    if (listener_ >= 0)
        ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);
    while (listener_ >= 0) {
        if (keepGoing_ && !keepGoing_()) {
            outcome_ = Outcome::Stopped;
            break;
        }
        const qint64 left = acceptTimeoutMs_ - listeningFor_.elapsed();
        if (left <= 0)
            break;
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, int(std::min<qint64>(left, kAskEveryMs))) <= 0)
            continue;
        const int came = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (came < 0) {
            if (acceptWouldWait(errno))
                continue;
            break;
        }
        if (!isTheServer(came)) {
            refuse(peerAddress(came));
            ::close(came);
            continue;
        }
        // The refused connection is closed as the server's takes its place.
        const bool inPlace = ::dup3(came, accepted, O_CLOEXEC) >= 0;
        ::close(came);
        if (inPlace)
            outcome_ = Outcome::Taken;
        break;
    }
    closeListener();
    return outcome_ == Outcome::Taken;
}

}  // namespace platform
