// The counting proxy between a client and a stand-in server: what reaches
// the server, and which client messages are counted as round trips, however
// the bytes are split on the way.
#include "WireCounter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Four bytes in network order, as the protocol's lengths and codes are sent.
std::string int32(uint32_t value)
{
    value = htonl(value);
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The length counts its own four bytes but not the type byte, so an empty body is sent with length
// 4.
std::string message(char type, const std::string& body)
{
    return std::string(1, type) + int32(uint32_t(body.size() + 4)) + body;
}

// The first packet carries no type byte. Its length covers itself and the code, so an empty body
// gives 8.
std::string startupPacket(uint32_t code, const std::string& body)
{
    return int32(uint32_t(body.size() + 8)) + int32(code) + body;
}

// A server that takes one connection and keeps all it receives.
class StandInServer {
public:
    StandInServer()
    {
        // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
        // The socket listens before the thread starts, so a client may connect before accept is
        // reached.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            int connection = ::accept(listener_, nullptr, nullptr);
            char buffer[4096];
            for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;)
                received_.append(buffer, size_t(got));
            ::close(connection);
        });
    }
    ~StandInServer() { ::close(listener_); }
    int port() const { return port_; }
    // What the server received, once the connection has closed.
    const std::string& received()
    {
        // Waits for the thread, which ends when the peer closes, so close the client first or this
        // blocks. Call it exactly once per server: a second join throws, and destroying a thread
        // that was never joined ends the program.
        thread_.join();
        return received_;
    }

private:
    int listener_;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

int connectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without this the system may hold small writes back and merge them, and the split cases would
    // test less splitting.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// The last piece is what remains: 8 bytes in pieces of 7 go out as 7 and 1. MSG_NOSIGNAL turns a
// closed peer into a failed assertion instead of a signal that kills the test program.
void sendInPieces(int fd, const std::string& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        ASSERT_GT(::send(fd, bytes.data() + at, std::min(piece, bytes.size() - at), MSG_NOSIGNAL), 0);
}

TEST(WireCounter, CountsQueriesAndSyncsOnlyAndAnswersEncryptionRequestsItself)
{
    // The explicit lengths keep the zero bytes; a string built from the bare literal would stop at
    // the first one.
    const std::string startup = startupPacket(196608, std::string("user\0postgres\0\0", 15));
    // Bodies holding the bytes 'Q' and 'S', and one body larger than a read.
    const std::string exchanges =
        message('Q', std::string("SELECT 'S', 'Q'\0", 16)) + message('P', std::string("\0INSERT Q\0\0\0", 12)) +
        message('B', std::string(100000, 'S')) + message('E', std::string("\0\0\0\0\0", 5)) + message('S', "") +
        message('Q', std::string("COMMIT\0", 7));
    const std::string terminate = message('X', "");

    struct Case {
        const char* name;
        size_t piece;
    };
    // The first piece size exceeds the whole stream, so everything goes out in one send call.
    for (const Case& split : {Case{"whole", 1 << 20}, Case{"byte by byte", 1}, Case{"odd pieces", 7}}) {
        SCOPED_TRACE(split.name);
        StandInServer server;
        long long counted = 0;
        {
            bench::WireCounter wire("127.0.0.1", server.port());
            int client = connectTo(wire.port());
            sendInPieces(client, startupPacket(80877103, ""), split.piece);
            char answer = 0;
            // The client waits for the one-byte answer before it sends its startup packet, as a
            // real client does.
            ASSERT_EQ(::read(client, &answer, 1), 1);
            EXPECT_EQ(answer, 'N');
            std::string stream = startup + exchanges + terminate;
            sendInPieces(client, stream, split.piece);
            ::close(client);
            EXPECT_EQ(server.received(), stream);  // the encryption request never reaches the server
            // Read after received() has returned, when the whole stream has passed through the
            // counter.
            counted = wire.exchanges();
        }
        // Two 'Q' messages and one 'S' make 3. The startup packet, 'P', 'B', 'E' and 'X' add
        // nothing, nor do the 100000 'S' bytes inside a body.
        EXPECT_EQ(counted, 3);
    }
}

}  // namespace
