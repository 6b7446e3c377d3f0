// A small TCP proxy between the service and its PostgreSQL server that
// counts the round trips at the wire: every client message that ends an
// exchange and makes the client wait for the server ('Q', a simple query;
// 'S', the sync after an extended-protocol batch). What a driver does
// behind the connection's back (prepares, transaction statements) is
// counted too, which is the point.
//
// The proxy answers an encryption request itself with "no", so that the
// messages after the start-up packet are readable.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class WireCounter {
public:
    // Listens on 127.0.0.1 on a free port; forwards each connection to the
    // server (a host and port, or a socket folder starting with '/').
    WireCounter(std::string serverHost, int serverPort);
    ~WireCounter();
    WireCounter(const WireCounter&) = delete;
    WireCounter& operator=(const WireCounter&) = delete;

    int port() const { return port_; }
    // Exchanges ('Q' and 'S' messages) counted on all connections so far.
    long long exchanges() const { return exchanges_.load(); }

private:
    void acceptLoop();
    void serve(int client);
    int connectToServer() const;
    void remember(int fd);

    std::string serverHost_;
    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<long long> exchanges_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;          // every open socket, shut down at the end
    std::vector<std::thread> threads_;  // the connections' forwarders
    std::thread acceptor_;
};

}  // namespace bench
