#include "TcpRelay.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on the port (0: any free one); -1 when it cannot be had.
int listenOn(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

quint16 portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

int connectTo(const QString& host, quint16 port)
{
    QHostAddress target(host);
    if (target.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty())
            return -1;
        target = info.addresses().first();
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(target.toIPv4Address());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

using SteadyTime = std::chrono::steady_clock::time_point;

// The program's request under way on a connection, in the modes that tell a
// request carrying a print document from the others.
struct Request {
    QByteArray head;  // its bytes until its operation is known
    bool known = false;
    bool carriesDocument = false;
    bool answerBegun = false;  // the server said more than "100 Continue"
};

// One relayed connection: the program's side and the server's side, with
// what was read from one and not yet written to the other.
struct Pair {
    int client = -1;
    int server = -1;
    QByteArray toServer;
    QByteArray toClient;
    // LoseCommitAnswer, LoseRenameAnswer: the request whose answer is lost
    // (a COMMIT, an RNTO) waits in toServer; once it went to the server,
    // the server's next words are lost.
    bool lossWaiting = false;
    bool lossSent = false;
    bool done = false;
    Request request;
    // LateJobAnswers: the answer to a document, passed on at answerDue.
    QByteArray heldAnswer;
    SteadyTime answerDue{};
};

bool watchesRequests(TcpRelay::Mode mode)
{
    return mode == TcpRelay::Mode::LateJobAnswers || mode == TcpRelay::Mode::LostJobDocuments;
}

// The IPP operation of a request whose start is in head: -1 until its HTTP
// header and the first bytes of its IPP message are in; 0 for a request
// that posts nothing.
int operationOf(const QByteArray& head)
{
    const qsizetype headerEnd = head.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return -1;
    if (!head.startsWith("POST "))
        return 0;
    QByteArray body = head.mid(headerEnd + 4);
    if (head.left(headerEnd).toLower().contains("transfer-encoding: chunked")) {
        const qsizetype sizeLine = body.indexOf("\r\n");
        if (sizeLine < 0)
            return -1;
        body = body.mid(sizeLine + 2);
    }
    // version (2 bytes), operation (2 bytes), request id
    return body.size() < 4 ? -1 : (uchar(body[2]) << 8) | uchar(body[3]);
}

// What the program sent, into the pair's way to the server.
void takeFromClient(Pair& pair, QByteArray bytes, TcpRelay::Mode mode)
{
    if (!watchesRequests(mode)) {
        pair.toServer += std::exchange(pair.request, Request{}).head + bytes;
        return;
    }
    if (pair.request.answerBegun)
        pair.request = Request{};  // the program's next request
    if (!pair.request.known) {
        pair.request.head += bytes;
        const int operation = operationOf(pair.request.head);
        if (operation < 0)
            return;
        pair.request.known = true;
        pair.request.carriesDocument = operation == 0x0002 || operation == 0x0006;  // Print-Job, Send-Document
        pair.answerDue = {};
        bytes = std::exchange(pair.request.head, QByteArray());
    }
    if (mode == TcpRelay::Mode::LostJobDocuments && pair.request.carriesDocument)
        return;
    pair.toServer += bytes;
}

// What the server said, into the pair's way to the program; in
// LateJobAnswers the answer to a document is held, all but an interim
// "100 Continue".
void takeFromServer(Pair& pair, QByteArray bytes, TcpRelay::Mode mode)
{
    if (watchesRequests(mode) && !pair.request.answerBegun) {
        while (bytes.startsWith("HTTP/1.1 100 ")) {
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            pair.toClient += bytes.left(end + 4);
            bytes.remove(0, end + 4);
        }
        pair.request.answerBegun = !bytes.isEmpty();
    }
    const bool holds = mode == TcpRelay::Mode::LateJobAnswers && pair.request.carriesDocument;
    if (holds && pair.answerDue == SteadyTime{} && !bytes.isEmpty())
        pair.answerDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(TcpRelay::kLateAnswerMs);
    if (holds && std::chrono::steady_clock::now() < pair.answerDue)
        pair.heldAnswer += bytes;
    else
        pair.toClient += bytes;
}

// A held answer whose time came (or whose mode ended) goes on.
void releaseDueAnswer(Pair& pair, TcpRelay::Mode mode)
{
    if (!pair.heldAnswer.isEmpty() &&
        (mode != TcpRelay::Mode::LateJobAnswers || std::chrono::steady_clock::now() >= pair.answerDue))
        pair.toClient += std::exchange(pair.heldAnswer, QByteArray());
}

// How long the relay may sleep before a held answer is due.
int pollWaitMs(const std::vector<Pair>& pairs, int longest)
{
    const auto now = std::chrono::steady_clock::now();
    for (const Pair& pair : pairs)
        if (!pair.heldAnswer.isEmpty())
            longest = std::min<int>(
                longest, int(std::chrono::duration_cast<std::chrono::milliseconds>(pair.answerDue - now).count()) + 1);
    return std::max(longest, 0);
}

// The modes in which bytes are passed on.
bool forwards(TcpRelay::Mode mode)
{
    return mode == TcpRelay::Mode::Forward || mode == TcpRelay::Mode::LoseCommitAnswer ||
           mode == TcpRelay::Mode::LoseRenameAnswer || watchesRequests(mode);
}

// The request whose answer the mode loses ("": none).
QByteArray requestToLose(TcpRelay::Mode mode)
{
    return mode == TcpRelay::Mode::LoseCommitAnswer   ? QByteArray("COMMIT")
           : mode == TcpRelay::Mode::LoseRenameAnswer ? QByteArray("RNTO ")
                                                      : QByteArray();
}

// Moves what `from` has to offer into `pending`; false when `from` closed.
bool readInto(int from, QByteArray& pending)
{
    char buffer[65536];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0) {
        pending.append(buffer, qsizetype(got));
        return true;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

bool writeFrom(int to, QByteArray& pending)
{
    const ssize_t put = ::write(to, pending.constData(), size_t(pending.size()));
    if (put > 0) {
        pending.remove(0, qsizetype(put));
        return true;
    }
    return put < 0 && (errno == EAGAIN || errno == EINTR);
}

void closePair(Pair& pair)
{
    ::close(pair.client);
    ::close(pair.server);
    pair.done = true;
}

}  // namespace

TcpRelay::TcpRelay(const QString& targetHost, quint16 targetPort) : targetHost_(targetHost), targetPort_(targetPort) {}

TcpRelay::~TcpRelay()
{
    stopping_ = true;
    if (wakeWrite_ >= 0)
        (void)!::write(wakeWrite_, "x", 1);
    if (thread_.joinable())
        thread_.join();
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
}

bool TcpRelay::start(Mode mode, QString* error)
{
    // Listening before the thread starts: a connect right after start finds the port.
    const int listener = listenOn(0);
    if (listener < 0) {
        if (error)
            *error = QStringLiteral("no free port on 127.0.0.1: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    port_ = portOf(listener);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listener);
        if (error)
            *error = QStringLiteral("no pipe");
        return false;
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    mode_ = mode;
    ++modeRequests_;
    thread_ = std::thread([this, listener] { run(listener); });
    awaitMode();
    return true;
}

void TcpRelay::setMode(Mode mode)
{
    mode_ = mode;
    ++modeRequests_;
    (void)!::write(wakeWrite_, "x", 1);
    awaitMode();
}

void TcpRelay::awaitMode()
{
    // The thread takes a change up at the top of its next round, within
    // milliseconds; the bound only keeps a broken relay from hanging a test.
    for (int round = 0; round < 5000 && modeTaken_.load() < modeRequests_.load(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TcpRelay::run(int listener)
{
    std::vector<Pair> pairs;
    // LoseRenameAnswer: the link is down until then, once the answer was lost.
    SteadyTime downUntil{};
    while (!stopping_) {
        // The mode of this round: read after the count of changes, so that a
        // change counted as taken is the mode that the round works in.
        const unsigned requests = modeRequests_.load();
        const Mode mode = mode_.load();
        const auto now = std::chrono::steady_clock::now();
        const bool down = now < downUntil;
        if (mode == Mode::Closed || down) {
            if (listener >= 0) {
                ::close(listener);
                listener = -1;
            }
            for (Pair& pair : pairs)
                closePair(pair);
            pairs.clear();
        } else if (listener < 0) {
            listener = listenOn(port_);
        }
        if (mode == Mode::Closed || down || listener >= 0)
            modeTaken_ = requests;
        const QByteArray toLose =
            mode == Mode::LoseRenameAnswer && answerLost_.load() ? QByteArray() : requestToLose(mode);

        std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}};
        if (listener >= 0)
            watched.push_back({listener, POLLIN, 0});
        const size_t firstPair = watched.size();
        if (forwards(mode))
            for (const Pair& pair : pairs) {
                watched.push_back({pair.client, short(pair.toServer.isEmpty() ? POLLIN : 0), 0});
                watched.push_back({pair.server, short(pair.toClient.isEmpty() ? POLLIN : 0), 0});
                if (!pair.toServer.isEmpty())
                    watched[watched.size() - 1].events |= POLLOUT;
                if (!pair.toClient.isEmpty())
                    watched[watched.size() - 2].events |= POLLOUT;
            }
        // A relay that cannot listen yet (its port taken a moment) looks
        // again soon, and one that is down looks again when it comes up.
        int waitMs = listener < 0 && mode != Mode::Closed ? 50 : 1000;
        if (down)
            waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(downUntil - now).count()) + 1;
        ::poll(watched.data(), nfds_t(watched.size()), pollWaitMs(pairs, waitMs));
        char drained[64];
        while (::read(wakeRead_, drained, sizeof drained) > 0) {
        }
        if (stopping_)
            break;

        if (listener >= 0 && watched.size() > 1 && (watched[1].revents & POLLIN)) {
            // Silent: a connect still completes in the kernel's backlog, but
            // nothing is ever answered on it.
            for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                ++accepted_;
                const int server = connectTo(targetHost_, targetPort_);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                Pair pair;
                pair.client = client;
                pair.server = server;
                pairs.push_back(std::move(pair));
            }
        }
        if (forwards(mode)) {
            bool linkDrops = false;
            for (size_t i = 0; i < pairs.size() && firstPair + 2 * i + 1 < watched.size(); ++i) {
                Pair& pair = pairs[i];
                const short clientEvents = watched[firstPair + 2 * i].revents;
                const short serverEvents = watched[firstPair + 2 * i + 1].revents;
                bool alive = true;
                if (clientEvents & (POLLIN | POLLHUP | POLLERR)) {
                    QByteArray fresh;
                    alive = readInto(pair.client, fresh) && alive;
                    takeFromClient(pair, fresh, mode);
                    if (!toLose.isEmpty() && pair.toServer.contains(toLose))
                        pair.lossWaiting = true;
                }
                if (serverEvents & (POLLIN | POLLHUP | POLLERR)) {
                    QByteArray fresh;
                    alive = readInto(pair.server, fresh) && alive;
                    takeFromServer(pair, fresh, mode);
                    if (pair.lossSent && !pair.toClient.isEmpty()) {
                        closePair(pair);  // the answer is never passed on
                        linkDrops = mode == Mode::LoseRenameAnswer;
                        continue;
                    }
                }
                releaseDueAnswer(pair, mode);
                if (alive && !pair.toServer.isEmpty())
                    alive = writeFrom(pair.server, pair.toServer);
                if (pair.lossWaiting && pair.toServer.isEmpty())
                    pair.lossSent = true;
                if (alive && !pair.toClient.isEmpty())
                    alive = writeFrom(pair.client, pair.toClient);
                if (!alive)
                    closePair(pair);
            }
            std::erase_if(pairs, [](const Pair& pair) { return pair.done; });
            if (linkDrops) {
                answerLost_ = true;
                downUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(downAfterLossMs_.load());
            }
        }
    }
    for (Pair& pair : pairs)
        closePair(pair);
    if (listener >= 0)
        ::close(listener);
}

}  // namespace testsupport
