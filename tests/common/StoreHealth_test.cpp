// What a failed statement's errors say of the store, on both engines: a full
// disk is its own fault (the store answers all but a write), apart from a
// store that is gone, one that is busy and the statement's own fault; and
// which refusals of the store's guard only a person can end, and which of
// its words tell only of another program's lock, by the guard's own words
// whatever the path.
#include <StoreHealth.h>

#include <SqliteFileWatch.h>

#include <gtest/gtest.h>

namespace {

using Engine = platform::AdoConnection::Engine;
using Fault = StoreHealth::Fault;

platform::AdoError sqliteError(long code)
{
    return {.number = 1, .description = QStringLiteral("sqlite"), .source = QStringLiteral("QSQLITE"), .sqlState = {},
            .nativeError = code};
}

platform::AdoError serverError(const char* state)
{
    return {.number = 1, .description = QStringLiteral("server"), .source = QStringLiteral("QPSQL"),
            .sqlState = QString::fromLatin1(state)};
}

TEST(StoreHealthTest, AFailedStatementsErrorsSayWhatBecameOfTheStore)
{
    struct Case {
        const char* name;
        Engine engine;
        QList<platform::AdoError> errors;
        Fault fault;
    };
    const Case cases[] = {
        {"SQLite's full disk", Engine::SQLite, {sqliteError(13)}, Fault::Full},
        {"SQLite's full disk, extended code", Engine::SQLite, {sqliteError(13 | (1 << 8))}, Fault::Full},
        {"PostgreSQL's disk_full", Engine::PostgreSQL, {serverError("53100")}, Fault::Full},
        {"SQLite busy", Engine::SQLite, {sqliteError(5)}, Fault::Busy},
        {"PostgreSQL's lock time-out", Engine::PostgreSQL, {serverError("55P03")}, Fault::Busy},
        {"PostgreSQL out of memory", Engine::PostgreSQL, {serverError("53200")}, Fault::Busy},
        {"SQLite's I/O error", Engine::SQLite, {sqliteError(10)}, Fault::Gone},
        {"PostgreSQL's connection lost", Engine::PostgreSQL, {serverError("08006")}, Fault::Gone},
        {"the statement's own fault", Engine::SQLite, {sqliteError(1)}, Fault::None},
        {"a value the server refused", Engine::PostgreSQL, {serverError("22001")}, Fault::None},
        {"nothing said", Engine::SQLite, {}, Fault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreHealth::faultOf(c.errors, c.engine), c.fault);
    }
}

TEST(StoreHealthTest, OnlyTheGuardsRefusalsThatAPersonMustEndAreSaidAsSuch)
{
    using Change = platform::SqliteFileWatch::Change;
    const QString path = QStringLiteral("/srv/店/café/STORE.db");
    struct Case {
        Change change;
        bool person;
    };
    const Case cases[] = {
        {Change::Moved, true},          {Change::ChangedInPlace, true}, {Change::ForeignLog, true},
        {Change::LogNotItsOwn, true},   {Change::UncheckedCopy, true},  {Change::TwoNames, true},
        {Change::NoDatabase, true},  // an empty file where the store was: a backup to put in
        {Change::Away, true},        // its disk to mount again
        {Change::Unsettled, false},  // looked at again by the programs themselves
        {Change::Copying, false},    // taken up once the copy is whole
        {Change::Missing, false},       {Change::Busy, false},
    };
    for (const Case& c : cases) {
        const QString said = platform::SqliteFileWatch::describe(c.change, path);
        SCOPED_TRACE(said.toStdString());
        EXPECT_EQ(StoreHealth::needsPerson(said), c.person);
        // Only another program's lock is no news of the store.
        EXPECT_EQ(StoreHealth::onlyBusy(said), c.change == Change::Busy);
    }
    EXPECT_FALSE(StoreHealth::needsPerson(QStringLiteral("Connection refused")));
    EXPECT_FALSE(StoreHealth::needsPerson(QString()));
}

}  // namespace

namespace {

// The header a cook reads begins with why the store was not reached; the
// connection text, its password masked, follows for the installer.
TEST(StoreHealthTest, AConnectThatFoundNoStoreSaysTheReasonBeforeTheConnectionText)
{
    const QString said = StoreHealth::connectErrorText(
        QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=10.0.0.5;Uid=zan;Pwd=secret;"),
        QStringLiteral("Connection refused"));
    EXPECT_TRUE(said.startsWith(QStringLiteral("連線錯誤:Connection refused (Provider=MSDASQL;"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Pwd=****"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("secret")));
}

}  // namespace
