/*
 * Makes, connects and removes the databases that the data-layer tests run on, and runs child
 * programs that write into an SQLite store. SetUp asks StoreDatabase for a database, connects gCnn
 * to it and sets the dialect; TearDown resets the shared globals of basADODB and basBase and then
 * drops the database. PostgreSQL databases are created and dropped through a session on the
 * server's postgres database, while for SQLite only a connection text is built here. The child
 * programs are routines registered under a name, which runStoreProgram and runKilledStoreProgram
 * pass to runChild.
 */
#include "Databases.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <StoreSchema.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <iostream>

namespace testsupport {
namespace {

// A program of the system on the store: opens it through the data layer,
// runs the statements, and closes (or, killed, ends with its session open).
int storeProgram(const QStringList& arguments, bool killed)
{
    // The first argument is the store file, the rest are statements run in order; the first one to
    // throw an AppError ends the run with 2, and those after it do not run.
    try {
        platform::AdoConnection session = platform::AdoConnection::create();
        session.setConnectionString(basADODB::StoreConnectionText(arguments.value(0), {}, {}, {}));
        session.setSharedStore(true);
        session.open();
        for (const QString& statement : arguments.mid(1))
            session.execute(statement);
        // SIGKILL cannot be caught, so neither close() nor a destructor runs and the session is
        // still open when the process ends.
        if (killed)
            ::raise(SIGKILL);
        session.close();
        return 0;
    } catch (const platform::AppError& error) {
        std::cerr << error.description().toStdString() << '\n';
        return 2;
    }
}

// The registration runs as a static initialiser, and the name must stay the same as the one
// runStoreProgram passes to runChild.
const bool storeProgramRegistered = registerChildRoutine(
    QStringLiteral("store-program"), [](const QStringList& arguments) { return storeProgram(arguments, false); });
const bool killedStoreProgramRegistered = registerChildRoutine(
    QStringLiteral("killed-store-program"), [](const QStringList& arguments) { return storeProgram(arguments, true); });

QString postgresText(const QString& database)
{
    // A default applies only when its variable is not set; a variable set to an empty value is
    // used as it is.
    return basADODB::StoreConnectionText(qEnvironmentVariable("ZAN_TEST_PG_HOST", QStringLiteral("127.0.0.1")) + u':' +
                                             qEnvironmentVariable("ZAN_TEST_PG_PORT", QStringLiteral("5432")),
                                         database, qEnvironmentVariable("ZAN_TEST_PG_USER", QStringLiteral("postgres")),
                                         QString());
}

QString uniqueDatabaseName()
{
    static QAtomicInteger<int> counter;
    // Process, time and counter together keep names apart: process 4242 at 1700000123456 ms gives
    // zan_test_4242_123456_0, then a name ending in _1. Lower-case letters, digits and underscores
    // let the name stand unquoted in CREATE DATABASE.
    return QStringLiteral("zan_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1));
}

platform::AdoConnection openText(const QString& text)
{
    platform::AdoConnection connection = platform::AdoConnection::create();
    connection.setConnectionString(text);
    connection.setConnectionTimeout(5);
    connection.open();
    return connection;
}

}  // namespace

bool skipPostgreSQL()
{
    return qEnvironmentVariable("ZAN_TEST_SKIP_PG") == QStringLiteral("1");
}

StoreDatabase StoreDatabase::create(Engine engine, const QString& folder, QString& error)
{
    return createNamed(
        engine, engine == Engine::SQLite ? QDir(folder).filePath(QStringLiteral("store.db")) : uniqueDatabaseName(),
        error);
}

QString StoreDatabase::postgresConnectionText(const QString& name)
{
    return postgresText(name);
}

QString StoreDatabase::uniqueName()
{
    return uniqueDatabaseName();
}

StoreDatabase StoreDatabase::createNamed(Engine engine, const QString& name, QString& error)
{
    StoreDatabase database;
    database.engine = engine;
    try {
        // The SQLite branch opens nothing and creates no tables, so it reports no failure about
        // the file itself; that shows at the first connect.
        if (engine == Engine::SQLite) {
            database.name = name;
            database.connectionText = basADODB::StoreConnectionText(database.name, QString(), QString(), QString());
            return database;
        }
        // The name is set before anything can fail, so dropDatabase can still remove a database
        // whose tables could not be created.
        database.name = name;
        {
            // A database cannot be created from a session on itself, hence the session on
            // postgres, which ends its scope before the new database is opened.
            platform::AdoConnection admin = openText(postgresText(QStringLiteral("postgres")));
            admin.execute(QStringLiteral("CREATE DATABASE ") + database.name);
        }
        database.connectionText = postgresText(database.name);
        platform::AdoConnection store = openText(database.connectionText);
        StoreSchema::create(store);
    } catch (const platform::AppError& failure) {
        error = failure.description();
        database.connectionText.clear();
    }
    return database;
}

void StoreDatabase::dropDatabase()
{
    // An empty name means that nothing was created, as after a skipped SetUp, or that the database
    // was dropped already.
    if (engine != Engine::PostgreSQL || name.isEmpty())
        return;
    try {
        platform::AdoConnection admin = openText(postgresText(QStringLiteral("postgres")));
        // FORCE ends sessions still open on the database, such as one from openAnother, which
        // would otherwise make the server refuse the drop.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
    name.clear();
}

void StoreDatabaseTest::SetUp()
{
    // The base class comes first because the SQLite file is placed in its folder.
    ProgramFolderTest::SetUp();
    // GTEST_SKIP returns from SetUp, so no server is contacted; TearDown still runs, with a
    // database that has no name.
    if (isPostgreSQL() && skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    QString error;
    database = StoreDatabase::create(GetParam(), folder.path(), error);
    ASSERT_FALSE(database.connectionText.isEmpty())
        << "no test database: " << error.toStdString()
        << (isPostgreSQL() ? " (start a cluster with scripts/pg-start.sh, or set ZAN_TEST_SKIP_PG=1)" : "");
    ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn)) << readText("ZAN.ERR").toStdString();
    basADODB::SetDBType(basADODB::gCnn, database.connectionText);
}

void StoreDatabaseTest::TearDown()
{
    // These globals outlive the test. Without the reset, the next test, perhaps on the other
    // engine, would start with this one's connection and dialect.
    basADODB::gCnn = platform::AdoConnection();
    basADODB::gDBType.clear();
    basADODB::gNowSQL.clear();
    basADODB::gNewRNoSQL.clear();
    basBase::gDateQuote = QStringLiteral("'");
    database.dropDatabase();
    ProgramFolderTest::TearDown();
}

platform::AdoConnection StoreDatabaseTest::openAnother() const
{
    platform::AdoConnection connection;
    basADODB::ConnectADO(database.connectionText, connection);
    return connection;
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter's name.
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

::testing::AssertionResult stampedAt(platform::AdoConnection& connection, const QString& sql, const QDateTime& moment)
{
    QStringList read;
    bool all = true;
    for (platform::AdoRecordset rows = connection.execute(sql); !rows.eof(); rows.moveNext()) {
        const QVariant stamp = rows.value(0);
        // IsDate is asked first, so a null or a text that is no date counts as a mismatch and is
        // not converted.
        const bool isMoment = vb::IsDate(stamp) && vb::CDate(stamp) == moment;
        all = all && isMoment;
        read.append(vb::IsDate(stamp) ? vb::CDate(stamp).toString(Qt::ISODate) : vb::CStr(stamp));
    }
    // No rows at all is a failure too, since all is still true when the loop never ran.
    if (all && !read.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stamps read: [" << read.join(QStringLiteral(", ")).toStdString()
                                         << "], expected every one " << moment.toString(Qt::ISODate).toStdString();
}

void createTablesFromFile(platform::AdoConnection& connection, const QString& file)
{
    const bool postgreSQL = connection.engine() == platform::AdoConnection::Engine::PostgreSQL;
    QFile ddl(file);
    if (!ddl.open(QIODevice::ReadOnly))
        throw platform::AppError(53, QStringLiteral("File not found: ") + file);
    // The split knows nothing of SQL, so a fixture must not have a semicolon inside a literal or a
    // comment.
    for (const QString& statement : QString::fromUtf8(ddl.readAll()).split(u';')) {
        // Whatever stands before CREATE in a piece, such as a comment line, is cut off, and a
        // piece without the word in capitals is skipped, like the rest after the last semicolon.
        const qsizetype create = statement.indexOf(QStringLiteral("CREATE"));
        if (create < 0)
            continue;
        QString sql = statement.mid(create);
        if (postgreSQL)
            sql.replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                        QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
                .replace(QStringLiteral("DATETIME"), QStringLiteral("timestamp(0)"));
        connection.execute(sql);
    }
}

int runStoreProgram(const QString& file, const QStringList& statements)
{
    return runChild(QStringLiteral("store-program"), QStringList{file} + statements);
}

bool runKilledStoreProgram(const QString& file, const QStringList& statements)
{
    // A child that refused the store ends with 2 and so gives false; only -1 counts as killed.
    return runChild(QStringLiteral("killed-store-program"), QStringList{file} + statements) == -1;
}

}  // namespace testsupport
