// The data port of an active-mode FTP transfer, taken only by the server.
// In active mode the client listens and the server connects to it for the
// data. Whoever reaches the port first (another local account that watches
// for new listening ports, a host on the store's network) must get nothing
// of the file that goes, hand in nothing of its own, and cost the transfer
// nothing. libcurl takes the first connection that comes and shows it only
// once taken, after it let go of its listening socket; so every socket of a
// request is opened here, and of the listening one (the socket opened for
// port 0) a second descriptor is kept, which holds the port open. A taken
// connection whose peer is not the control connection's server is closed,
// and the wait goes on here, on the kept descriptor, for the server's own,
// within the accept time-out and the caller's keepGoing; the server's
// connection then takes the closed one's descriptor, and libcurl carries on
// with it as if it had come first. What it cannot help: an account that
// keeps the port's queue of one waiting connection full makes the kernel
// turn the server away, and the transfer waits out the accept time-out.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <functional>

namespace platform {

class FtpDataPort {
public:
    enum class Outcome { Open, Taken, Stopped, ServerNeverCame };

    // curl: the request's easy handle, whose control connection's peer is
    // the server. keepGoing is asked a few times a second while the wait
    // goes on (false stops it); refused is told each address refused.
    // opened is told each socket opened for the request.
    FtpDataPort(void* curl, int acceptTimeoutMs, std::function<bool()> keepGoing,
                std::function<void(const QByteArray& address)> refused, std::function<void(int fd)> opened);
    ~FtpDataPort();
    FtpDataPort(const FtpDataPort&) = delete;
    FtpDataPort& operator=(const FtpDataPort&) = delete;

    // Puts the socket callbacks of the request on the handle, and takes them
    // off again.
    void install();
    void uninstall();

    // Stopped: the caller stopped the wait. ServerNeverCame: a connection
    // from elsewhere was refused, and the server's own did not come within
    // the accept time-out.
    Outcome outcome() const { return outcome_; }
    // The addresses whose connections were refused, each once, in order,
    // the first eight of them (refused is told only of these).
    QList<QByteArray> refusedAddresses() const { return refusedAddresses_; }

    // The socket callbacks (the handle's data is this object).
    void opened(int fd);
    void openedListener(int fd);
    bool takeOnlyTheServer(int accepted);

private:
    void putCallbacks(FtpDataPort* port);
    bool isTheServer(int fd) const;
    void refuse(const QByteArray& address);
    void closeListener();

    void* curl_;
    int acceptTimeoutMs_;
    std::function<bool()> keepGoing_;
    std::function<void(const QByteArray&)> refused_;
    std::function<void(int)> opened_;
    int listener_ = -1;         // the kept descriptor of the listening socket
    QElapsedTimer listeningFor_;  // since the listening socket was opened
    Outcome outcome_ = Outcome::Open;
    QList<QByteArray> refusedAddresses_;
};

}  // namespace platform
