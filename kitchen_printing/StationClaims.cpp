// Claims between stations: the store's clock and this program's name (see
// StationClaims.h).
#include "StationClaims.h"

#include <Clock.h>

#include <QCoreApplication>
#include <QSysInfo>

namespace stationClaims {

QString storeNowSql(const platform::AdoConnection& connection)
{
    // statement_timestamp() is one moment for the whole statement, as
    // SQLite's 'now' is; the epoch of a timestamp with time zone is the same
    // whatever zone the server or the session is in.
    if (connection.engine() == platform::AdoConnection::Engine::PostgreSQL)
        return QStringLiteral("CAST(FLOOR(EXTRACT(EPOCH FROM statement_timestamp())) AS bigint)");
    return QStringLiteral("CAST(strftime('%s', 'now') AS INTEGER)");
}

QString expiredSql(const platform::AdoConnection& connection, const QString& column)
{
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
