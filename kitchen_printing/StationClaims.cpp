// Claims between stations: the store's clock and this program's name (see
// StationClaims.h).
#include "StationClaims.h"

#include <Clock.h>

#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>
#include <optional>

namespace stationClaims {
namespace {

// This station's reach of the store, on its steady clock: when its present
// unbroken run of answered rounds began, and its last answered round.
std::chrono::steady_clock::time_point answeredSince;
std::optional<std::chrono::steady_clock::time_point> lastAnswered;
std::chrono::seconds longestBreak{kLongestBreakSeconds};

bool reachedLongEnough()
{
    const auto now = platform::Clock::steadyNow();
    return lastAnswered && now - *lastAnswered <= longestBreak && now - answeredSince >= std::chrono::seconds(kExpirySeconds);
}

}  // namespace

QString storeNowSql(const platform::AdoConnection& connection)
{
    // statement_timestamp() is one moment for the whole statement, as
    // SQLite's 'now' is; the epoch of a timestamp with time zone is the same
    // whatever zone the server or the session is in.
    if (connection.engine() == platform::AdoConnection::Engine::PostgreSQL)
        return QStringLiteral("CAST(FLOOR(EXTRACT(EPOCH FROM statement_timestamp())) AS bigint)");
    return QStringLiteral("CAST(strftime('%s', 'now') AS INTEGER)");
}

void setRoundSeconds(double seconds)
{
    longestBreak = std::max(std::chrono::seconds(kLongestBreakSeconds), std::chrono::seconds(qint64(2 * seconds)));
}

void storeAnswered()
{
    const auto now = platform::Clock::steadyNow();
    if (!lastAnswered || now - *lastAnswered > longestBreak)
        answeredSince = now;
    lastAnswered = now;
}

void storeFailed()
{
    lastAnswered.reset();
}

QString takeableSql(const platform::AdoConnection& connection, const QString& column)
{
    if (!reachedLongEnough())
        return QStringLiteral("1 = 0");
    return column + QStringLiteral(" < ") + storeNowSql(connection) + QStringLiteral(" - ") +
           QString::number(kExpirySeconds);
}

const QString& thisClaimant()
{
    static const QString name = QSysInfo::machineHostName().left(40) + u'/' +
                                QString::number(QCoreApplication::applicationPid()) + u'/' +
                                QString::number(platform::Clock::now().toMSecsSinceEpoch());
    return name;
}

}  // namespace stationClaims
