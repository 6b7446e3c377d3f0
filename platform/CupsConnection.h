// A connection of its own to the print scheduler (CUPS), with one deadline
// for everything done on it: the connect, every request written and every
// answer awaited. libcups's shared connection waits without end for a
// scheduler that accepts and never answers; this one gives up at its
// deadline and says whether the scheduler answered at all (a refusal is an
// answer; no connection, or silence until the deadline, is not).
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

typedef struct _ipp_s ipp_t;
typedef struct _http_s http_t;

namespace platform {

struct IppDeleter {
    void operator()(ipp_t* message) const;
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

class CupsConnection {
public:
    // Connects at once to the scheduler libcups names (cupsServer(), the
    // CUPS_SERVER of the environment or client.conf).
    explicit CupsConnection(std::chrono::milliseconds deadline);
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // Sends the request to the resource ("/", "/printers/<queue>"), the
    // document's bytes after it when given, and reads the response. Null when
    // no response came: not connected, or the deadline passed (answered()
    // false), with the reason in failure().
    IppMessage exchange(const IppMessage& request, const QByteArray& resource, const QByteArray& document = QByteArray());

    // The exchange in its steps, for a caller that looks elsewhere while the
    // answer is awaited. post: true when the request and the document went
    // out whole; false when the scheduler answered before (an HTTP refusal,
    // answered() true) or the connection failed (answered() false).
    bool post(const IppMessage& request, const QByteArray& resource, const QByteArray& document = QByteArray());
    // Whether the answer to the posted request begins to arrive within the
    // wait (cut to the deadline); reads nothing.
    bool answerArrives(std::chrono::milliseconds wait);
    // Reads the answer to the posted request, waiting until the deadline.
    IppMessage answer(const QByteArray& resource);

    bool answered() const { return answered_; }
    QString failure() const { return failure_; }
    // What is left of the deadline (none once it passed).
    std::chrono::milliseconds remaining() const;

    // The scheduler's address as libcups names it: a socket path or host:port.
    static QString server();

private:
    bool beforeDeadline() const;
    // Whether the exchange got an answer (a response, or an HTTP refusal);
    // without one the connection is closed, with the reason in failure().
    IppMessage settle(IppMessage response);

    http_t* http_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool answered_ = false;
    QString failure_;
};

// A request about a queue or one of its jobs: its printer-uri and the
// requesting user, the same in every request, so that the scheduler lets
// the job's owner send its document, ask about it and cancel it.
IppMessage queueRequest(int operation, const QString& queue);
// The resource that requests about the queue are posted to.
QByteArray queueResource(const QString& queue);

}  // namespace platform
