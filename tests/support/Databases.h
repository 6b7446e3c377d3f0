// Store databases for the tests of the data layer: a fresh SQLite file or a
// fresh database on the test PostgreSQL cluster, with the store's tables.
//
// The cluster's address comes from ZAN_TEST_PG_HOST, ZAN_TEST_PG_PORT and
// ZAN_TEST_PG_USER (test.sh starts a throwaway cluster and sets them). A
// PostgreSQL test fails when no server answers there, unless the run asks to
// skip those tests with ZAN_TEST_SKIP_PG=1.
#pragma once

#include "TestSupport.h"

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

enum class Engine { SQLite, PostgreSQL };

// A new store database with the store's tables; removed again by
// dropDatabase (PostgreSQL) or with its folder (SQLite).
class StoreDatabase {
public:
    // Empty connectionText and the reason in error when it cannot be made.
    static StoreDatabase create(Engine engine, const QString& folder, QString& error);
    // The same under the given name: the file (SQLite, created at its first
    // connect) or the database (PostgreSQL, created now).
    static StoreDatabase createNamed(Engine engine, const QString& name, QString& error);
    // The connection text of a database of that name on the test cluster,
    // which need not exist yet (a store that comes up late).
    static QString postgresConnectionText(const QString& name);
    // A name no other test's database has.
    static QString uniqueName();
    void dropDatabase();

    Engine engine = Engine::SQLite;
    QString connectionText;  // the ODBC text ConnectADO opens
    QString name;            // the file (SQLite) or the database name (PostgreSQL)
};

bool skipPostgreSQL();

// A test of the store database, run once per engine (INSTANTIATE with
// ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName): the
// program folder of ProgramFolderTest, a new store database, gCnn connected
// to it and the dialect set.
class StoreDatabaseTest : public ProgramFolderTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPostgreSQL() const { return GetParam() == Engine::PostgreSQL; }
    // A second connection to the same database.
    platform::AdoConnection openAnother() const;

    StoreDatabase database;
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// Another program of the system on an SQLite store file: a child process
// that opens it through the data layer, runs the statements and closes.
// 0; 2 when the store refused it (its reason on the child's error output).
int runStoreProgram(const QString& file, const QStringList& statements);
// The same program killed once its statements ran, its session still open:
// what it wrote is in the store's log only. True when it ran and was killed.
bool runKilledStoreProgram(const QString& file, const QStringList& statements);

// Runs the CREATE statements of a fixture file (";" between them) on the
// connection; on PostgreSQL an identity column and DATETIME take that
// engine's spelling. A statement that fails throws.
void createTablesFromFile(platform::AdoConnection& connection, const QString& file);

// The query gives at least one row, and the first field of every row is the
// moment (a stamp read back); the failure lists what it read.
::testing::AssertionResult stampedAt(platform::AdoConnection& connection, const QString& sql, const QDateTime& moment);

}  // namespace testsupport
