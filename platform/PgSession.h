// What keeps a PostgreSQL session from waiting for ever on a server that
// went silent: a host that dropped off the network without closing the
// connection, or a server that keeps the connection and answers nothing.
//
// The session's socket gets TCP keepalives and a user time-out (libpq's
// connect options), so the kernel itself ends a connection whose host is
// gone. And every wait on the server runs under a deadline of the program's
// own (PgSessionWatch): a wait that passes it cuts the session, the waiting
// call fails at once, and the caller reads it as a lost connection (SQLSTATE
// class 08) and opens a new session.
#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct pg_conn;  // libpq's PGconn

namespace platform {

namespace PgSession {

// libpq's connect options of a store session (QtSql's QPSQL connect options):
// the connect time-out, the keepalives and the user time-out.
QString connectOptions(int connectSeconds);

// libpq's connection behind QtSql's driver handle; null when there is none.
pg_conn* connectionOf(const QVariant& driverHandle);

// The SQLSTATE of a lost connection (connection_failure).
inline constexpr char kConnectionFailure[] = "08006";

// The program's time zone, as the session's TimeZone setting takes it: the
// zone's name, and its present offset from UTC in hours ("8", "5.75", "-3.5")
// for a server that does not know the name. The name is that of the zone the
// program's clock reads local time in; where the name the system gives
// disagrees with the clock (a stale /etc/timezone beside a copied
// /etc/localtime), the clock wins and the name is its offset.
QString programZoneName();
QString programZoneOffset();

}  // namespace PgSession

// Watches one open session: while a call waits on the server, the session
// is cut (its socket shut down, never closed under libpq) when the wait's
// deadline passes. One thread per session, started when the session opens
// and ended with it; arming a wait costs a lock and no system call.
class PgSessionWatch {
public:
    // Throws AppError when the session's socket cannot be watched.
    explicit PgSessionWatch(pg_conn* session);
    ~PgSessionWatch();
    PgSessionWatch(const PgSessionWatch&) = delete;
    PgSessionWatch& operator=(const PgSessionWatch&) = delete;

    // One wait on the server, armed while the object lives. Waits nest (a
    // catalog read inside a statement's): the inner one's end gives the
    // outer one its deadline back.
    class Wait {
    public:
        Wait() = default;
        Wait(Wait&& other) noexcept;
        Wait& operator=(Wait&&) = delete;
        ~Wait();

    private:
        friend class PgSessionWatch;
        PgSessionWatch* watch_ = nullptr;
        std::optional<std::chrono::steady_clock::time_point> outer_;
    };
    [[nodiscard]] Wait arm(std::chrono::milliseconds bound);

    // The session no longer works: cut at a deadline, or found broken by libpq.
    bool lost() const;
    // What a call that failed on the lost session reports: why it was lost.
    QString lossText(const QString& driverText) const;

private:
    void run();
    void restore(const std::optional<std::chrono::steady_clock::time_point>& outer);

    pg_conn* session_;
    int socket_ = -1;  // a descriptor of our own on the session's socket
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::chrono::milliseconds bound_{0};
    // When the thread wakes next by itself; none: only when woken.
    std::optional<std::chrono::steady_clock::time_point> wakesAt_;
    bool cut_ = false;
    std::chrono::milliseconds cutAfter_{0};
    std::thread thread_;
};

}  // namespace platform
