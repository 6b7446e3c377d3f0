/*
 * Finds the benchmark server through environment variables, builds connection texts for it and
 * creates the stores the measurements run on. Opening goes through openStore, which turns a failed
 * connect into an exception. A PgDatabase ties a server database to its own lifetime, doing the
 * creating and dropping over separate connections to the "postgres" database.
 */
#include "StoreDatabases.h"

#include "FileSystemType.h"

#include <StoreSchema.h>
#include <basADODB.h>

#include <QFileInfo>

#include <stdexcept>

namespace bench {

namespace {

QString environment(const char* benchName, const char* testName, const QString& fallback = QString())
{
    // An empty bench variable counts as unset and gives way to the test variable. The fallback
    // applies only when the test variable is not set at all; one set to empty stays empty.
    QString value = qEnvironmentVariable(benchName);
    return value.isEmpty() ? qEnvironmentVariable(testName, fallback) : value;
}

}  // namespace

QString PgServer::connectionText(const QString& database) const
{
    return basADODB::StoreConnectionText(host + u':' + port, database, user, QString());
}

std::string PgServer::connInfo(const QString& database, const QString& address) const
{
    // An address such as "proxy:6000" is split at the colon into host "proxy" and port "6000";
    // without one, the server's own pair is used.
    const QString toHost = address.isEmpty() ? host : address.section(u':', 0, 0);
    const QString toPort = address.isEmpty() ? port : address.section(u':', 1, 1);
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(toHost, toPort, database, user).toStdString();
}

PgServer pgServer()
{
    return {environment("ZAN_BENCH_PG_HOST", "ZAN_TEST_PG_HOST"),
            environment("ZAN_BENCH_PG_PORT", "ZAN_TEST_PG_PORT", QStringLiteral("5432")),
            environment("ZAN_BENCH_PG_USER", "ZAN_TEST_PG_USER", QStringLiteral("postgres"))};
}

platform::AdoConnection openStore(const QString& connectionText, int commandSeconds)
{
    platform::AdoConnection connection;
    if (!basADODB::ConnectADO(connectionText, connection, commandSeconds))
        throw std::runtime_error("the store does not open");
    return connection;
}

QString serverSettings(const PgServer& server)
{
    platform::AdoConnection admin = openStore(server.connectionText(QStringLiteral("postgres")));
    auto show = [&admin](const char* name) {
        // A setting the server refuses to show becomes a placeholder, so one refusal does not cost
        // the rest of the description.
        try {
            return admin.execute(QStringLiteral("SHOW ") + QLatin1String(name)).value(0).toString();
        } catch (...) {
            return QStringLiteral("(not shown)");
        }
    };
    QString text = QStringLiteral("fsync=%1, synchronous_commit=%2, data in ").arg(show("fsync"), show("synchronous_commit"));
    QString data = show("data_directory");
    if (QFileInfo::exists(data))
        return text + QString::fromStdString(describeFolder(data.toStdString()));
    return text + data + QStringLiteral(" (not on this machine)");
}

PgDatabase::PgDatabase(const PgServer& server, const QString& name) : server_(server), name_(name)
{
    // PostgreSQL cannot drop the database a session is connected to, hence the detour through
    // "postgres". The first drop clears a leftover of the same name. The name stands unquoted in
    // the SQL, where PostgreSQL folds it to lower case, but goes into the connection text as
    // given, so it should be a plain lower-case identifier.
    platform::AdoConnection admin = openStore(server_.connectionText(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name_);
    admin.execute(QStringLiteral("CREATE DATABASE ") + name_);
    platform::AdoConnection store = openStore(connectionText());
    StoreSchema::create(store);
}

PgDatabase::~PgDatabase()
{
    // FORCE ends sessions still connected to the database, which would otherwise block the drop.
    // Exceptions stop here because one leaving a destructor ends the program.
    try {
        platform::AdoConnection admin = openStore(server_.connectionText(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name_ + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

QString sqliteConnectionText(const QString& path)
{
    return basADODB::StoreConnectionText(path, QString(), QString(), QString());
}

void createSqliteStore(const QString& path)
{
    // Its first connect gives an SQLite store its tables.
    openStore(sqliteConnectionText(path));
}

}  // namespace bench
