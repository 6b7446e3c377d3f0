// The dialect table, the store's connection texts, and connecting: what a
// failed connect leaves in the error log (never a password), three tries,
// and the providers that Linux does not have.
#include <AdoConnection.h>
#include <Databases.h>
#include <TestSupport.h>
#include <ConnectionText.h>
#include <basADODB.h>
#include <basBase.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort()
{
    // Port 0, left by the zeroed address, makes the kernel pick a free port at bind; getsockname
    // then reads back which one it was.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket was bound but never listened, so a connect to this port of the loopback address
    // is refused at once instead of waiting for a timeout.
    close(probe);
    return ntohs(address.sin_port);
}

// One row: the first three fields are what SetDBType gets to judge, the last four are what it must
// leave in gDBType, gNowSQL, gDateQuote and gNewRNoSQL.
struct DialectCase {
    const char* provider;  // "" : the connection text's own
    const char* text;
    const char* textArgument;
    const char* dbType;
    const char* nowSQL;
    const char* dateQuote;
    const char* newRNoSQL;
};

// These texts are compared character by character, so the blanks at their ends and around the
// comma count too.
const char* kSqliteNow = "strftime('%Y-%m-%d %H:%M:%S' , 'now', 'localtime')";
const char* kIdentity = " SELECT @@IDENTITY AS 'NewRNo' ";
const char* kLastval = " SELECT lastval() AS NewRNo ";

// Rows worth knowing before changing the order of the checks: "DSN=store" names no driver and
// still gives PG_SQL, so PostgreSQL is what an ODBC text falls back to, and a text with a driver
// but no provider is judged as ODBC.
const DialectCase kDialectCases[] = {
    // ODBC: the driver named in the text decides, PostgreSQL before SQLite3.
    {"", "Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=a.db;", "", "SQLITE", kSqliteNow, "'",
     " SELECT last_insert_rowid() AS NewRNo "},
    {"", "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=h;", "", "PG_SQL", "now()", "'", kLastval},
    {"", "Provider=MSDASQL;DSN=store;", "", "PG_SQL", "now()", "'", kLastval},
    {"", "Driver={SQLite3 ODBC Driver};Database=a.db;", "", "SQLITE", kSqliteNow, "'",
     " SELECT last_insert_rowid() AS NewRNo "},
    {"", "Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;", "", "MS_SQL", "getDate()", "'", kIdentity},
    {"", "Provider=MSDAORA;Data Source=ora;", "", "ORACLE", "SYSDATE", "TO_DATE", kIdentity},
    {"", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;", "", "ACCESS", "now()", "#", kIdentity},
    // A text that begins with "PostgreSQL" is not taken for it: the provider decides.
    {"SQLOLEDB", "PostgreSQL server;Data Source=pc;", "", "MS_SQL", "getDate()", "'", kIdentity},
    {"", "PostgreSQL=1;Provider=SQLOLEDB.1;", "", "MS_SQL", "getDate()", "'", kIdentity},
    // A provider whose first 7 letters match no row.
    {"", "Provider=SQLNCLI11;Data Source=pc;", "", "SQL_DB", "getDate()", "'", kIdentity},
    {"", "Provider=IBMDADB2;", "", "SQL_DB", "getDate()", "'", kIdentity},
    // The second argument replaces the connection's own text for the tests.
    {"", "Provider=SQLOLEDB.1;Data Source=pc;", "Provider=MSDASQL;Driver={PostgreSQL ANSI};", "PG_SQL", "now()", "'",
     kLastval},
    {"", "Provider=MSDASQL;Driver={SQLite3 ODBC Driver};", "Provider=MSDASQL;DSN=x", "PG_SQL", "now()", "'", kLastval},
};

// SetDBType and ConnectADO work on process-wide globals, so each test here has to leave them as
// the next one expects them.
class DialectTest : public testsupport::ProgramFolderTest {
protected:
    void TearDown() override
    {
        // Both globals outlive the fixture. A test that ends on the Jet dialect would otherwise
        // hand its "#" date quote, and its connection, to the next test.
        basADODB::gCnn = platform::AdoConnection();
        basBase::gDateQuote = QStringLiteral("'");
        ProgramFolderTest::TearDown();
    }
};

TEST_F(DialectTest, EveryRowOfTheDialectTable)
{
    for (const DialectCase& c : kDialectCases) {
        platform::AdoConnection connection = platform::AdoConnection::create();
        connection.setConnectionString(QString::fromUtf8(c.text));
        // Most rows leave the provider to the text; it is set by hand only where the row names
        // one, and after the text, so that it stands beside a text without a Provider key.
        if (*c.provider)
            connection.setProvider(QString::fromUtf8(c.provider));
        // No row expects "?", so a global that SetDBType fails to write shows up. Without this the
        // third row could pass on the PG_SQL values left by the second.
        basADODB::gDBType = basADODB::gNowSQL = basADODB::gNewRNoSQL = basBase::gDateQuote = QStringLiteral("?");
        basADODB::SetDBType(connection, QString::fromUtf8(c.textArgument));
        EXPECT_EQ(basADODB::gDBType, QString::fromUtf8(c.dbType)) << c.text;
        EXPECT_EQ(basADODB::gNowSQL, QString::fromUtf8(c.nowSQL)) << c.text;
        EXPECT_EQ(basBase::gDateQuote, QString::fromUtf8(c.dateQuote)) << c.text;
        EXPECT_EQ(basADODB::gNewRNoSQL, QString::fromUtf8(c.newRNoSQL)) << c.text;
    }
}

TEST_F(DialectTest, NoConnectionMeansGCnnAndNoObjectKeepsTheGlobals)
{
    basADODB::gCnn = platform::AdoConnection::create();
    basADODB::gCnn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;"));
    // Without an argument the dialect is taken from gCnn, here Jet and so ACCESS.
    basADODB::SetDBType();
    EXPECT_EQ(basADODB::gDBType, QStringLiteral("ACCESS"));

    // A default-constructed connection holds no object, unlike one from create(). The call then
    // reports the error in the log and in one message, and ACCESS stays from the call before.
    basADODB::gCnn = platform::AdoConnection();
    basADODB::SetDBType();
    EXPECT_EQ(basADODB::gDBType, QStringLiteral("ACCESS"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("basADODB_SetDBType")));
    EXPECT_EQ(shownMessages.size(), 1);
}

TEST_F(DialectTest, StoreConnectionTextsFromTheIniKeys)
{
    QString folderPath = folder.path();
    // With no server the store is an SQLite file in the program folder: the database name becomes
    // the file name, and user and password are dropped.
    EXPECT_EQ(basADODB::StoreConnectionText(QString(), QStringLiteral("QM"), QStringLiteral("sa"), QStringLiteral("pw")),
              QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + folderPath + QStringLiteral("/QM.db;"));
    // With no database name either, the file is STORE.db.
    EXPECT_EQ(basADODB::StoreConnectionText(QString(), QString(), QString(), QString()),
              QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + folderPath + QStringLiteral("/STORE.db;"));
    // A server entry that is a file path is taken below the program folder, with its backslash
    // turned into a slash.
    EXPECT_EQ(basADODB::StoreConnectionText(QStringLiteral("data\\store.db"), QString(), QString(), QString()),
              QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + folderPath + QStringLiteral("/data/store.db;"));
    // A host makes it PostgreSQL. "pos-server:5433" is split at the colon into Server and Port,
    // and the password is put in braces because its ";" would otherwise end the value.
    EXPECT_EQ(basADODB::StoreConnectionText(QStringLiteral("pos-server:5433"), QStringLiteral("QM"), QStringLiteral("sa"),
                                            QStringLiteral("a;b")),
              QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=pos-server;Port=5433;Database=QM;Uid=sa;Pwd={a;b};"));
    // Without a port 5432 is filled in, and an empty password is written as a bare "Pwd=" without
    // braces.
    EXPECT_EQ(basADODB::StoreConnectionText(QStringLiteral("10.0.0.5"), QStringLiteral("QM"), QStringLiteral("sa"), QString()),
              QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=10.0.0.5;Port=5432;Database=QM;Uid=sa;Pwd=;"));
}

TEST_F(DialectTest, ANewStoreFileGetsItsTablesOnTheFirstConnect)
{
    QString text = basADODB::StoreConnectionText(QString(), QString(), QString(), QString());
    ASSERT_TRUE(basADODB::ConnectADO(text, basADODB::gCnn));
    // Called without a third argument, ConnectADO leaves a command timeout of 0; the connection
    // timeout is 9.
    EXPECT_EQ(basADODB::gCnn.connectionTimeout(), 9);
    EXPECT_EQ(basADODB::gCnn.commandTimeout(), 0);
    for (const char* table : {"xxPARAM", "xxCODE", "xxNO", "xxAPLOG", "ORDERH", "ORDERI"})
        EXPECT_FALSE(basADODB::gCnn.tableColumns(QString::fromLatin1(table)).isEmpty()) << table;
    // The lower-case name must find the same table, so the lookup ignores case.
    EXPECT_EQ(basADODB::gCnn.tableColumns(QStringLiteral("orderh")).size(), 23);
    EXPECT_EQ(basADODB::gCnn.tableColumns(QStringLiteral("ORDERI")).size(), 30);

    // The same file is opened a second time while gCnn still holds it; the third argument becomes
    // the command timeout.
    platform::AdoConnection second;
    ASSERT_TRUE(basADODB::ConnectADO(text, second, 5));
    EXPECT_EQ(second.commandTimeout(), 5);
}

TEST_F(DialectTest, AFailedConnectLogsTheTextWithoutItsPassword)
{
    const QString sqlServer = QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;User ID=sa;Password=topsecret;");
    platform::AdoConnection connection;
    EXPECT_FALSE(basADODB::ConnectADO(sqlServer, connection));
    QString log = readText(QStringLiteral("ZAN.ERR"));
    // The other parts of the text must be logged unchanged, in their order, with only the
    // password's value replaced by "****".
    EXPECT_TRUE(log.contains(QStringLiteral("ConnectADO:Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;User ID=sa;Password=****;")));
    EXPECT_FALSE(log.contains(QStringLiteral("topsecret")));
    // ConnectADO fails without a message box, while ConnectMDB below shows one, so the count goes
    // from 0 to 1.
    EXPECT_TRUE(shownMessages.isEmpty());

    EXPECT_FALSE(basADODB::ConnectMDB(path(QStringLiteral("head.mdb")), connection));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(ConnectMDB)")));
    EXPECT_EQ(shownMessages.size(), 1);

    EXPECT_FALSE(basADODB::ConnectSQL(QStringLiteral("pc"), QStringLiteral("QM"), QStringLiteral("sa"), QStringLiteral("pw"), connection));
    // ConnectSQL puts server and database into the name it logs, "pc" and "QM" giving "pc-QM"; the
    // provider it chose stays set on the connection after the failure.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(ConnectSQLpc-QM)")));
    EXPECT_EQ(connection.provider(), QStringLiteral("SQLOLEDB"));
}

TEST_F(DialectTest, ThreeTriesAgainstAServerThatIsNotThere)
{
    quint16 port = closedPort();
    QString text = basADODB::StoreConnectionText(QStringLiteral("127.0.0.1:") + QString::number(port), QStringLiteral("QM"),
                                                 QStringLiteral("sa"), QStringLiteral("pw"));
    platform::AdoConnection connection;
    EXPECT_FALSE(basADODB::ConnectADO3T(text, connection));
    // ConnectADO3T writes one "ConnectADO:" entry for each failed try, so counting them counts the
    // tries.
    EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")).count(QStringLiteral("ConnectADO:")), 3);
    EXPECT_FALSE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("Pwd=pw")));
}

// A password holding "}" and ";" is one value: no part of it reaches the log.
TEST_F(DialectTest, AFailedConnectHidesAPasswordWithBracesAndSemicolons)
{
    QString text = basADODB::StoreConnectionText(QStringLiteral("127.0.0.1:") + QString::number(closedPort()),
                                                 QStringLiteral("QM"), QStringLiteral("sa"), QStringLiteral("s3}cr;et{"));
    // Inside braces a "}" is doubled and a "{" is not: s3}cr;et{ becomes {s3}}cr;et{}. The port is
    // read back from the text, as it differs from run to run.
    EXPECT_EQ(text, QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=") +
                        platform::ConnectionText(text).value(QStringLiteral("Port")) +
                        QStringLiteral(";Database=QM;Uid=sa;Pwd={s3}}cr;et{};"));
    platform::AdoConnection connection;
    EXPECT_FALSE(basADODB::ConnectADO(text, connection));
    QString log = readText(QStringLiteral("ZAN.ERR"));
    EXPECT_TRUE(log.contains(QStringLiteral(";Uid=sa;Pwd=****;"))) << log.toStdString();
    // The parts lie on both sides of the "}" and the ";". Masking that stopped at the first ";"
    // would leave "et{" in the log, and one that stopped at the first "}" would leave "cr;".
    for (const char* part : {"s3", "cr;", "et{"})
        EXPECT_FALSE(log.contains(QLatin1String(part))) << part;
}

TEST_F(DialectTest, ServerDateAndSizeCheckOnTheStoreEngines)
{
    ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(QString(), QString(), QString(), QString()), basADODB::gCnn));
    basADODB::SetDBType(basADODB::gCnn);
    // An ODBC connection gives the local clock.
    EXPECT_EQ(basADODB::GetDBServerDate().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));
    EXPECT_TRUE(basADODB::CheckDBSizeMB());
    // A limit of 0 MB is exceeded even by a store just created, whereas the default limit is not.
    EXPECT_FALSE(basADODB::CheckDBSizeMB(0));

    basADODB::gCnn = platform::AdoConnection::create();
    basADODB::gCnn.setProvider(QStringLiteral("IBMDADB2"));
    QVariant none = basADODB::GetDBServerDate();
    // An unsupported provider gives a null of a known type, not an invalid QVariant, so callers
    // have to test isNull().
    EXPECT_TRUE(none.isValid() && none.isNull());
}

}  // namespace
