// A PostgreSQL store whose network goes silent (the relay keeps the
// connection and passes nothing): every wait on it ends within its deadline
// as a lost connection, and a new session works once the server answers
// again. Also what every session carries: keepalives and a user time-out on
// its socket, and the program's own time zone.
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <AppError.h>
#include <Clock.h>
#include <Databases.h>
#include <TcpRelay.h>
#include <basADODB.h>

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <functional>
#include <memory>

using platform::AdoConnection;
using testsupport::Engine;
using testsupport::TcpRelay;

namespace {

constexpr int kCommandSeconds = 2;
constexpr int kConnectSeconds = 3;

class SilentServerTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (testsupport::skipPostgreSQL())
            GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
        QString error;
        database = testsupport::StoreDatabase::create(Engine::PostgreSQL, folder.path(), error);
        ASSERT_FALSE(database.connectionText.isEmpty()) << "no test database: " << error.toStdString();
        relay = std::make_unique<TcpRelay>(serverHost(), serverPort());
        ASSERT_TRUE(relay->start(TcpRelay::Mode::Forward, &error)) << error.toStdString();
    }

    void TearDown() override
    {
        relay.reset();
        database.dropDatabase();
        ProgramFolderTest::TearDown();
    }

    static QString serverHost() { return qEnvironmentVariable("ZAN_TEST_PG_HOST", QStringLiteral("127.0.0.1")); }
    static quint16 serverPort() { return quint16(qEnvironmentVariable("ZAN_TEST_PG_PORT", QStringLiteral("5432")).toUInt()); }

    // A session to the test's database through the relay (or straight to the server).
    AdoConnection open(bool throughRelay = true) const
    {
        AdoConnection connection = AdoConnection::create();
        const QString server = throughRelay ? QStringLiteral("127.0.0.1:%1").arg(relay->port())
                                            : serverHost() + u':' + QString::number(serverPort());
        connection.setConnectionString(basADODB::StoreConnectionText(
            server, database.name, qEnvironmentVariable("ZAN_TEST_PG_USER", QStringLiteral("postgres")), QString()));
        connection.setConnectionTimeout(kConnectSeconds);
        connection.setCommandTimeout(kCommandSeconds);
        connection.open();
        return connection;
    }

    testsupport::StoreDatabase database;
    std::unique_ptr<TcpRelay> relay;
};

// What a failed call left: the time it took and the errors it recorded.
struct Failure {
    bool thrown = false;
    qint64 elapsedMs = 0;
    QString sqlState;
};

Failure failureOf(AdoConnection& connection, const std::function<void()>& call)
{
    Failure failure;
    QElapsedTimer timer;
    timer.start();
    try {
        call();
    } catch (const platform::AppError&) {
        failure.thrown = true;
    }
    failure.elapsedMs = timer.elapsed();
    if (!connection.errors().isEmpty())
        failure.sqlState = connection.errors().first().sqlState;
    return failure;
}

TEST_F(SilentServerTest, EveryWaitOnASilentServerEndsAsALostConnectionAndANewSessionWorksAfterwards)
{
    const QString insert = QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES (?)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderPID = ?");
    struct Case {
        const char* name;
        // Runs on the open session; the relay goes silent where `silence` is called.
        std::function<void(AdoConnection&, const std::function<void()>& silence)> run;
        const char* uncommitted;  // a row of a transaction that never committed: it must not stay
    } cases[] = {
        {"a statement with bound values",
         [&](AdoConnection& store, const std::function<void()>& silence) {
             store.execute(count, {QStringLiteral("A-1")});  // prepared and kept before
             silence();
             store.execute(count, {QStringLiteral("A-1")});
         },
         nullptr},
        {"a statement of a transaction",
         [&](AdoConnection& store, const std::function<void()>& silence) {
             platform::inOneTransaction(store, [&] {
                 store.execute(insert, {QStringLiteral("T-1")});
                 silence();
                 store.execute(QStringLiteral("UPDATE ORDERH SET TblName = 'x' WHERE OrderPID = 'T-1'"));
             });
         },
         "T-1"},
        {"a catalog read",
         [&](AdoConnection& store, const std::function<void()>& silence) {
             silence();
             store.tableColumns(QStringLiteral("ORDERI"));
         },
         nullptr},
        {"a batch of a transaction",
         [&](AdoConnection& store, const std::function<void()>& silence) {
             platform::inOneTransaction(store, [&] {
                 silence();
                 store.executeBatch({{insert, {QStringLiteral("B-1")}}, {count, {QStringLiteral("B-1")}}});
             });
         },
         "B-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay->setMode(TcpRelay::Mode::Forward);
        AdoConnection store = open();
        const Failure failure = failureOf(store, [&] {
            c.run(store, [&] { relay->setMode(TcpRelay::Mode::Silent); });
        });
        EXPECT_TRUE(failure.thrown);
        // Not before the server's own time-out could have answered; well
        // before a person would call the screen frozen.
        EXPECT_GE(failure.elapsedMs, kCommandSeconds * 1000);
        EXPECT_LT(failure.elapsedMs, (kCommandSeconds + 8) * 1000);
        EXPECT_TRUE(failure.sqlState.startsWith(QStringLiteral("08"))) << failure.sqlState.toStdString();
        // The lost session fails at once from now on: it never waits a
        // statement's time-out again.
        EXPECT_LT(failureOf(store, [&] { store.execute(QStringLiteral("SELECT 1")); }).elapsedMs,
                  kCommandSeconds * 1000);

        relay->setMode(TcpRelay::Mode::Forward);
        AdoConnection again = open();
        EXPECT_EQ(again.execute(QStringLiteral("SELECT 1 + 1")).value(0).toInt(), 2);
        if (c.uncommitted) {
            EXPECT_EQ(again.execute(count, {QString::fromLatin1(c.uncommitted)}).value(0).toLongLong(), 0);
        }
    }
}

TEST_F(SilentServerTest, AConnectToAServerThatAcceptsAndSaysNothingEndsWithinTheConnectTimeOut)
{
    relay->setMode(TcpRelay::Mode::Silent);
    QElapsedTimer timer;
    timer.start();
    long number = 0;
    try {
        open();
    } catch (const platform::AppError& error) {
        number = error.number();
    }
    EXPECT_EQ(number, platform::adErrOpenFailed);
    EXPECT_LT(timer.elapsed(), 2 * kConnectSeconds * 1000) << "the time-out, never a second one";
    EXPECT_GE(relay->accepted(), 1);
}

// The descriptors of this process whose sockets are connected to the port.
QList<int> socketsTo(quint16 port)
{
    QList<int> found;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            found.append(fd);
    }
    return found;
}

int socketOption(int fd, int level, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(fd, level, option, &value, &length);
    return value;
}

TEST_F(SilentServerTest, TheSessionsSocketEndsByItselfWhenItsHostIsGone)
{
    AdoConnection store = open();
    const QList<int> sockets = socketsTo(relay->port());
    ASSERT_FALSE(sockets.isEmpty());
    for (int fd : sockets) {
        // An idle session probes its host and gives up within half a
        // minute; a statement the host never acknowledges too.
        EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        const int probing = socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE) +
                            socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL) * socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
        EXPECT_GT(probing, 0);
        EXPECT_LE(probing, 30);
        EXPECT_GT(socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
        EXPECT_LE(socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);
    }
}

// The program's zone for the length of a test.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray previous_;
};

TEST_F(SilentServerTest, TheSessionKeepsTimeInTheProgramsZone)
{
    open(false).execute(QStringLiteral("ALTER DATABASE %1 SET timezone = 'UTC'").arg(database.name));
    platform::Clock::useSystemTime();
    // A zone the server knows by name, and one it does not (a zone file named
    // by its path): the session takes the zone's offset then.
    for (const char* zone : {"Asia/Taipei", ":/usr/share/zoneinfo/Asia/Taipei"}) {
        SCOPED_TRACE(zone);
        LocalZone programZone(zone);
        AdoConnection store = open(false);
        const QDateTime server = store.execute(QStringLiteral("SELECT now()::timestamp")).value(0).toDateTime();
        const QDateTime program = platform::Clock::now();
        ASSERT_TRUE(server.isValid());
        const qint64 apart = QDateTime(server.date(), server.time()).secsTo(QDateTime(program.date(), program.time()));
        EXPECT_LT(std::abs(apart), 60) << server.toString(Qt::ISODate).toStdString() << " "
                                       << program.toString(Qt::ISODate).toStdString();
    }
}

}  // namespace
