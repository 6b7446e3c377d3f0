// The floors on PostgreSQL, on a database of the test cluster made with the
// store's own tables: the import's floor writes every order whole in the
// two exchanges the numbering allows, counted at the wire; the bare client
// runs prepared statements with their values and reads every row. Skipped
// without a server (ZAN_TEST_PG_HOST).
#include "BareStore.h"
#include "ImportFloor.h"
#include "WireCounter.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset and gives the fallback.
std::string environment(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Gives each test a database of its own, built from the schema before the body and dropped after
// it. The helpers open a connection per call, straight to the server, so their traffic never
// passes through a counter a test puts in between.
class PgFloorTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_ = environment("ZAN_TEST_PG_HOST");
        // The skip leaves SetUp before database_ is set. TearDown still runs, and the empty name
        // is what keeps it from contacting a server.
        if (host_.empty())
            GTEST_SKIP() << "no PostgreSQL server named (ZAN_TEST_PG_HOST)";
        port_ = environment("ZAN_TEST_PG_PORT", "5432");
        // The process id keeps test processes running side by side apart; the drop below clears
        // what an earlier process with the same id left behind.
        database_ = "zan_floor_test_" + std::to_string(::getpid());
        admin("DROP DATABASE IF EXISTS " + database_);
        // admin discards errors, but a database that could not be created shows at the schema
        // step, which then fails to connect.
        admin("CREATE DATABASE " + database_);
        std::ifstream schema(SCHEMA_DIR "/postgresql.sql");
        std::stringstream text;
        text << schema.rdbuf();
        ASSERT_EQ(run(connInfo(host_, port_), text.str()), "");
    }
    void TearDown() override
    {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        if (!database_.empty())
            admin("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }

    std::string connInfo(const std::string& host, const std::string& port, const std::string& database = "") const
    {
        return "host=" + host + " port=" + port + " dbname=" + (database.empty() ? database_ : database) +
               " user=" + environment("ZAN_TEST_PG_USER", "postgres");
    }
    // Runs the statements; their error, empty when none.
    static std::string run(const std::string& connInfo, const std::string& sql)
    {
        // A failed connection needs no branch: PQexec then returns null, libpq reads that as a
        // fatal error, and the connection's own message is returned.
        PGconn* connection = PQconnectdb(connInfo.c_str());
        PGresult* result = PQexec(connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        std::string error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? "" : PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
        return error;
    }
    // Connects to the postgres database because a database cannot be dropped from a session that
    // is using it. Send one statement per call, as CREATE and DROP DATABASE refuse to run inside a
    // transaction, and several statements in one PQexec share one.
    void admin(const std::string& sql) const { run(connInfo(host_, port_, "postgres"), sql); }
    long long scalar(const std::string& sql) const
    {
        PGconn* connection = PQconnectdb(connInfo(host_, port_).c_str());
        PGresult* result = PQexec(connection, sql.c_str());
        // A failed query has no rows and so gives -1, like an empty result.
        const long long value = PQntuples(result) ? std::atoll(PQgetvalue(result, 0, 0)) : -1;
        PQclear(result);
        PQfinish(connection);
        return value;
    }

    std::string host_, port_, database_;
};

TEST_F(PgFloorTest, TheImportFloorWritesEveryOrderInTwoExchanges)
{
    std::string parent = (fs::temp_directory_path() / "zan-pg-floor-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(parent.data()), nullptr);
    bench::WireCounter wire(host_, std::stoi(port_));
    bench::FloorOptions options(parent + "/run", 3, 4);
    options.engine = bench::FloorOptions::Engine::PostgreSQL;
    // The run connects to the counter's port on loopback, and the counter passes the traffic on to
    // the real server.
    options.store = connInfo("127.0.0.1", std::to_string(wire.port()));
    long long atStart = -1;
    // Notes the count when the files begin, so the exchanges spent on connecting and preparing
    // stay out of the difference checked below.
    options.filesStart = [&] { atStart = wire.exchanges(); };

    const bench::FloorFigures figures = bench::runFloor(options);

    EXPECT_EQ(figures.error, "");
    EXPECT_EQ(figures.burstFiles, 4);
    // Three files and a burst of four are 7 orders, so 14 exchanges; one extra round trip per
    // order would make it 21.
    EXPECT_EQ(wire.exchanges() - atStart, 2 * 7) << "the number, then the rows with the commit";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORDERH"), 7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORDERI"), 21);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT OrderPID) FROM ORDERH"), 7);
    EXPECT_TRUE(fs::is_empty(fs::path(parent) / "run" / "POS1"));
    fs::remove_all(parent);
}

TEST_F(PgFloorTest, TheBareClientRunsPreparedStatementsAndReadsEveryRow)
{
    ASSERT_EQ(run(connInfo(host_, port_),
                  "INSERT INTO ORDERI (OrderPID, ItemName, Qty) VALUES ('a-1', 'x', 1), ('a-1', 'y', 2), ('b-2', 'z', 1)"),
              "");
    auto store = bench::BareStore::openPostgres(connInfo(host_, port_));
    // The placeholder is the same ? as on SQLite, although PostgreSQL's own form is $1.
    const int byOrder = store->prepare("SELECT RNo, ItemName, Qty FROM ORDERI WHERE OrderPID = ? ORDER BY RNo");
    EXPECT_EQ(store->run(byOrder, {"a-1"}), 2);
    EXPECT_EQ(store->run(byOrder, {"none"}), 0);
    EXPECT_EQ(store->run(byOrder, {"a-1"}, 1), 1);
    // The refusal must come from prepare itself, before any run.
    EXPECT_THROW(store->prepare("SELECT nothing FROM nowhere"), std::runtime_error);
}

}  // namespace
