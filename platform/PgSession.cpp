#include "PgSession.h"

#include "AdoTypes.h"
#include "AppError.h"

#include <QDateTime>
#include <QTimeZone>

#include <libpq-fe.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace PgSession {
namespace {

// An idle session whose host is gone is ended by the kernel after about 20
// seconds: probes from 10 s of silence on, every 3 s, and the user time-out
// (which also ends a session whose sent statement stays unacknowledged)
// ends it 20 s after the host last answered.
constexpr int kKeepaliveIdleSeconds = 10;
constexpr int kKeepaliveIntervalSeconds = 3;
constexpr int kKeepaliveCount = 3;
constexpr int kUserTimeoutMs = 20000;

}  // namespace

QString connectOptions(int connectSeconds)
{
    return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                          "keepalives_count=%4;tcp_user_timeout=%5")
        .arg(connectSeconds)
        .arg(kKeepaliveIdleSeconds)
        .arg(kKeepaliveIntervalSeconds)
        .arg(kKeepaliveCount)
        .arg(kUserTimeoutMs);
}

pg_conn* connectionOf(const QVariant& driverHandle)
{
    // QtSql names the handle's type after libpq's struct: "PGconn*" or "pg_conn*".
    if (!driverHandle.isValid() ||
        (qstrcmp(driverHandle.typeName(), "PGconn*") != 0 && qstrcmp(driverHandle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(driverHandle.data());
}

QString programZoneName()
{
    const QByteArray name = QTimeZone::systemTimeZoneId();
    const QTimeZone zone(name);
    const QDateTime now = QDateTime::currentDateTime();
    if (zone.isValid() && zone.offsetFromUtc(now) != now.offsetFromUtc())
        return programZoneOffset();
    return QString::fromUtf8(name);
}

QString programZoneOffset()
{
    return QString::number(QDateTime::currentDateTime().offsetFromUtc() / 3600.0, 'g', 6);
}

}  // namespace PgSession

PgSessionWatch::PgSessionWatch(pg_conn* session) : session_(session)
{
    const int socket = session ? PQsocket(session) : -1;
    // A descriptor of our own: libpq closes its own when it finds the
    // connection gone, and a number it closed may be another file's by the
    // time a deadline passes.
    socket_ = socket < 0 ? -1 : ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (socket_ < 0)
        throw AppError(adErrOpenFailed, QStringLiteral("The PostgreSQL session's socket cannot be watched: %1")
                                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    thread_ = std::thread([this] { run(); });
}

PgSessionWatch::~PgSessionWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    ::close(socket_);
}

void PgSessionWatch::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
            // The waiting call sees the connection end and returns.
            ::shutdown(socket_, SHUT_RDWR);
            cut_ = true;
            cutAfter_ = bound_;
            deadline_.reset();
            continue;
        }
        wakesAt_ = deadline_;
        if (deadline_)
            wake_.wait_until(lock, *deadline_);
        else
            wake_.wait(lock);
    }
}

PgSessionWatch::Wait PgSessionWatch::arm(std::chrono::milliseconds bound)
{
    Wait wait;
    std::lock_guard lock(mutex_);
    if (cut_)
        return wait;  // nothing left to cut: the call fails at once
    wait.watch_ = this;
    wait.outer_ = deadline_;
    deadline_ = std::chrono::steady_clock::now() + bound;
    bound_ = bound;
    // The thread is woken only when it would otherwise sleep past the new
    // deadline; mostly it wakes by itself at an earlier one and looks again.
    if (!wakesAt_ || *wakesAt_ > *deadline_)
        wake_.notify_one();
    return wait;
}

void PgSessionWatch::restore(const std::optional<std::chrono::steady_clock::time_point>& outer)
{
    std::lock_guard lock(mutex_);
    if (cut_)
        return;
    deadline_ = outer;
    if (outer && (!wakesAt_ || *wakesAt_ > *outer))
        wake_.notify_one();
}

bool PgSessionWatch::lost() const
{
    {
        std::lock_guard lock(mutex_);
        if (cut_)
            return true;
    }
    return PQstatus(session_) != CONNECTION_OK;
}

QString PgSessionWatch::lossText(const QString& driverText) const
{
    {
        std::lock_guard lock(mutex_);
        if (cut_)
            return QStringLiteral("The PostgreSQL server did not answer within %1 s: the session was ended")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(cutAfter_).count());
    }
    return driverText.isEmpty() ? QStringLiteral("The connection to the PostgreSQL server was lost") : driverText;
}

PgSessionWatch::Wait::Wait(Wait&& other) noexcept : watch_(other.watch_), outer_(other.outer_)
{
    other.watch_ = nullptr;
}

PgSessionWatch::Wait::~Wait()
{
    if (watch_)
        watch_->restore(outer_);
}

}  // namespace platform
