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

    bool answered() const { return answered_; }
    QString failure() const { return failure_; }

    // The scheduler's address as libcups names it: a socket path or host:port.
    static QString server();

private:
    bool beforeDeadline() const;
    void noAnswer();

    http_t* http_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool answered_ = false;
    QString failure_;
};

}  // namespace platform
