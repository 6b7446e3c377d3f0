// The store going away under a running service: an ended session, a server
// whose network goes silent, an SQLite file on a share that is gone for a
// while, a store file deleted, a full disk, a store that refuses one file, a
// commit that fails. Print files wait claimed while
// the store is away and are imported once it answers; only a file that the
// answering store refuses scan after scan is set aside; no order is lost or
// written twice.
#include "ImportFixture.h"

#include <AdoRecordset.h>
#include <Commands.h>
#include <ConnectionText.h>
#include <Paths.h>
#include <PosLinkStatus.h>
#include <SettingsStore.h>
#include <SmallDisk.h>
#include <TcpRelay.h>
#include <basADODB.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <Clock.h>

namespace testsupport {
namespace {

const QString kFile = QStringLiteral("POS20240501A00001.PRT");
const QStringList kOrder = {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                            QStringLiteral("  *加辣")};

class StoreFaultTest : public ImportServiceTest {
protected:
    void SetUp() override
    {
        ImportServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        service.store.firstPause = std::chrono::milliseconds(0);
        service.scan.fullDisk.firstPause = std::chrono::milliseconds(0);
        start();
    }

    long orders() const { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")); }
    QStringList errorFolder() const { return entries(path(QStringLiteral("ERROR"))); }
    QString linkState() const
    {
        return platform::SettingsStore::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("DBCONN"));
    }
    // A new store made on purpose at the path: the install forgets the one
    // it used, as the README says.
    void makeNewStoreAt(const QString& file)
    {
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("LastStore.txt"))));
        setIni(QStringLiteral("DataSource"), file);
        start();
    }
    // The store's own file is in a folder of its own, as on a share.
    void moveStoreToShare()
    {
        QDir().mkpath(path(QStringLiteral("share")));
        makeNewStoreAt(path(QStringLiteral("share/STORE.db")));
    }
    long ordersIn(const QString& file) const
    {
        platform::AdoConnection other = platform::AdoConnection::create();
        other.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + file + u';');
        other.setSharedStore(true);
        other.open();
        return long(other.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")).value(0).toLongLong());
    }
};

TEST_P(StoreFaultTest, AnEndedSessionIsOpenedAgainAndItsFilesImportedThen)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "a server session";
    drop(1, kFile, kOrder);
    ASSERT_TRUE(service.Tick());
    openAnother().execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    // The next scan finds the session gone: the file stays, claimed.
    service.store.firstPause = std::chrono::milliseconds(5000);
    ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(service.store.online());
    EXPECT_EQ(linkState(), QStringLiteral("ERROR"));
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.tmp")});
    EXPECT_TRUE(errorFolder().isEmpty());
    EXPECT_TRUE(gridHas(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")));
    EXPECT_FALSE(gridHas(QStringLiteral("轉檔失敗(第")));

    // Within the pause nothing is tried; after it, the store answers again.
    ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(service.store.online());
    platform::Clock::advance(5100);
    for (int tick = 0; tick < 4 && orders() == 0; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(service.store.online());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(linkState(), QString());
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_TRUE(errorFolder().isEmpty());
    EXPECT_TRUE(gridHas(QStringLiteral("資料庫重新連線成功")));
}

TEST_P(StoreFaultTest, AServerWhoseNetworkGoesSilentIsALostStoreWithinSecondsAndFoundAgain)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "a server on the network";
    platform::ConnectionText direct(database.connectionText);
    TcpRelay relay(direct.value(QStringLiteral("Server")), quint16(direct.value(QStringLiteral("Port")).toUInt()));
    QString error;
    ASSERT_TRUE(relay.start(TcpRelay::Mode::Forward, &error)) << error.toStdString();
    setIni(QStringLiteral("DataSource"), QStringLiteral("127.0.0.1:%1").arg(relay.port()));
    start();
    drop(1, kFile, kOrder);
    ASSERT_TRUE(scanTwice());
    ASSERT_EQ(orders(), 1);

    // The network drops: the next scan's statement gets no answer, ever.
    // (A try to connect again waits for the pause, as in the service.)
    service.store.firstPause = std::chrono::milliseconds(5000);
    relay.setMode(TcpRelay::Mode::Silent);
    drop(1, QStringLiteral("POS20240501A00002.PRT"), kOrder);
    qint64 longestTick = 0;
    for (int tick = 0; tick < 3 && service.store.online(); ++tick) {
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(service.Tick());
        longestTick = std::max(longestTick, timer.elapsed());
    }
    EXPECT_FALSE(service.store.online());
    EXPECT_LT(longestTick, 25000);  // the service's 15 s statements and a margin
    EXPECT_EQ(linkState(), QStringLiteral("ERROR"));
    EXPECT_EQ(entries(posFolder(1)).size(), 1);  // waiting, claimed
    EXPECT_TRUE(errorFolder().isEmpty());

    relay.setMode(TcpRelay::Mode::Forward);
    platform::Clock::advance(5100);
    for (int tick = 0; tick < 4 && orders() < 2; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(service.store.online());
    EXPECT_EQ(orders(), 2);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_TRUE(errorFolder().isEmpty());
    EXPECT_TRUE(gridHas(QStringLiteral("資料庫重新連線成功")));
    EXPECT_EQ(gridRows.filter(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")).size(), 1)
        << gridRows.join(u'\n').toStdString();
}

TEST_P(StoreFaultTest, AStoreOnAShareThatIsGoneForAWhileKeepsTheFilesWaiting)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "an SQLite file";
    moveStoreToShare();
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("share")), path(QStringLiteral("share.away"))));
    drop(1, kFile, kOrder);
    for (int tick = 0; tick < 4; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(service.store.online());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("share"))));  // no new store in its place
    EXPECT_TRUE(errorFolder().isEmpty());
    EXPECT_EQ(entries(posFolder(1)).size(), 1);
    EXPECT_TRUE(gridHas(QStringLiteral("找不到資料庫檔案:")));

    ASSERT_TRUE(QDir().rename(path(QStringLiteral("share.away")), path(QStringLiteral("share"))));
    for (int tick = 0; tick < 4 && !entries(posFolder(1)).isEmpty(); ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(ordersIn(path(QStringLiteral("share/STORE.db"))), 1);
    EXPECT_TRUE(errorFolder().isEmpty());
}

// A store file deleted under the service is a lost store, never replaced by
// an empty one while its log and record lie beside it (the log's orders and
// the numbers given would be lost): the print files wait, and once a backup
// is put in with restore-store.sh they are imported into it.
TEST_P(StoreFaultTest, ADeletedStoreFileIsNeverReplacedByANewOneAndTheFilesWaitForTheRestore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "an SQLite file";
    moveStoreToShare();
    const QString store = path(QStringLiteral("share/STORE.db"));
    const QString backup = path(QStringLiteral("backup.db"));
    ASSERT_TRUE(testsupport::runCommand(QStringLiteral("sqlite3"), {store, QStringLiteral(".backup '%1'").arg(backup)}).ok);
    ASSERT_TRUE(QFile::remove(store));
    drop(1, kFile, kOrder);
    for (int tick = 0; tick < 4; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(QFileInfo::exists(store)) << "a new store was made in place of the deleted one";
    EXPECT_EQ(entries(posFolder(1)).size(), 1);
    EXPECT_TRUE(gridHas(QStringLiteral("找不到資料庫檔案:") + store));

    const testsupport::CommandResult restored =
        testsupport::runCommand(QStringLiteral(RESTORE_STORE_SCRIPT), {store, backup}, 60000);
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    for (int tick = 0; tick < 8 && !entries(posFolder(1)).isEmpty(); ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(ordersIn(store), 1);
}

// A full disk is no fault of the print files, whether it holds the store or
// the program folder (where each file is copied before its import): they
// wait in their folder, the log says so once however many scans meet it,
// and they are imported as soon as there is room again. None goes to ERROR.
// The kitchen's screens read the same line in the POS link status for as
// long as the files wait.
TEST_P(StoreFaultTest, AFullDiskKeepsTheFilesWaitingAndSaysSoOnce)
{
    const QString fullText = QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試");
    const QString roomText = QStringLiteral("磁碟已有空間, 繼續轉檔");
    struct Case {
        const char* name;
        bool storeOnTheDisk;  // else the program folder
        const char* disk;     // as the line names it
    };
    for (const Case c : {Case{"the store's disk", true, "資料庫"}, Case{"the program folder's disk", false, "程式資料夾"}}) {
        SCOPED_TRACE(c.name);
        if (c.storeOnTheDisk && isPostgreSQL())
            continue;  // the server's disk is the server's
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        const QString programFolder = platform::Paths::programFolder();
        if (c.storeOnTheDisk) {
            ASSERT_NO_FATAL_FAILURE(makeNewStoreAt(disk.path() + QStringLiteral("/STORE.db")));
        } else {
            platform::Paths::setProgramFolder(disk.path());
        }
        const int loggedBefore = int(readText(QStringLiteral("ZAN_PF.LOG")).count(fullText));
        const long ordersBefore = c.storeOnTheDisk ? 0 : orders();
        const auto storeOrders = [&] { return c.storeOnTheDisk ? ordersIn(disk.path() + QStringLiteral("/STORE.db")) : orders(); };
        ASSERT_TRUE(disk.fill());
        const QStringList names = {QStringLiteral("POS20240501A00001.PRT"), QStringLiteral("POS20240501B00002.PRT")};
        for (const QString& name : names)
            drop(1, name, kOrder);
        for (int tick = 0; tick < 8; ++tick)
            ASSERT_TRUE(service.Tick());
        EXPECT_EQ(storeOrders(), ordersBefore);
        EXPECT_EQ(entries(posFolder(1)).size(), names.size()) << entries(posFolder(1)).join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(disk.path() + QStringLiteral("/ERROR")));
        EXPECT_TRUE(errorFolder().isEmpty());
        EXPECT_EQ(readText(QStringLiteral("ZAN_PF.LOG")).count(fullText), loggedBefore + 1)
            << readText(QStringLiteral("ZAN_PF.LOG")).toStdString();
        EXPECT_FALSE(gridHas(QStringLiteral("出單檔連續")));
        const QString toldTheKitchen = PosLinkStatus::readFullDisk();
        EXPECT_TRUE(toldTheKitchen.startsWith(QString::fromUtf8(c.disk) + fullText + u':')) << toldTheKitchen.toStdString();
        EXPECT_TRUE(gridHas(toldTheKitchen));

        ASSERT_TRUE(disk.makeRoom());
        for (int tick = 0; tick < 8 && !entries(posFolder(1)).isEmpty(); ++tick)
            ASSERT_TRUE(service.Tick());
        EXPECT_TRUE(entries(posFolder(1)).isEmpty());
        EXPECT_EQ(storeOrders(), ordersBefore + names.size());
        EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(roomText));
        EXPECT_EQ(PosLinkStatus::readFullDisk(), QString());
        platform::Paths::setProgramFolder(programFolder);
        service.StopService();
        basADODB::gCnn = platform::AdoConnection();
        writeConnectionSettings();
        start();
        // Back on its own store, its POS folders follow it there.
        ASSERT_TRUE(service.Tick());
    }
}

// A run that ended while its disk was full left the line behind: the next
// start of the service takes it back, and says it again only when an
// import meets the full disk again.
TEST_P(StoreFaultTest, AStartTakesBackTheFullDiskAnEarlierRunLeftSaid)
{
    PosLinkStatus::writeFullDisk(QStringLiteral("資料庫磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:earlier"));
    service.StopService();
    start();
    EXPECT_EQ(PosLinkStatus::readFullDisk(), QString());
}

TEST_P(StoreFaultTest, AFileTheStoreRefusesIsSetAsideAfterSeveralScansWhileTheOthersGoOn)
{
    if (isPostgreSQL()) {
        basADODB::gCnn.execute(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                              "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
        basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ORDERI FOR EACH ROW "
                                              "WHEN (NEW.ItemName = '毒') EXECUTE FUNCTION refuse()"));
    } else {
        basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ORDERI "
                                              "WHEN NEW.ItemName = '毒' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    drop(1, QStringLiteral("POS20240501A00001.PRT"), {QStringLiteral("外帶"), QStringLiteral("毒")});
    drop(1, QStringLiteral("POS20240501B00002.PRT"), kOrder);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);  // the file after it was not held up
    for (int scan = 1; scan < service.scan.mostFailedScans; ++scan)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    ASSERT_EQ(errorFolder().size(), 1);
    EXPECT_TRUE(errorFolder()[0].startsWith(QStringLiteral("POS20240501A00001_")));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔連續3次轉檔失敗, 不轉入:POS20240501A00001.PRT")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = '毒'")), 0);
    EXPECT_TRUE(service.store.online());
}

TEST_P(StoreFaultTest, AFailedCommitKeepsItsMarkAndTheNextScanDecides)
{
    // The commit itself fails (a check that waits for the commit).
    if (isPostgreSQL()) {
        basADODB::gCnn.execute(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                              "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$"));
        basADODB::gCnn.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON ORDERH "
                                              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse()"));
    } else {
        basADODB::gCnn.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
        basADODB::gCnn.execute(QStringLiteral(
            "CREATE TABLE guard (id INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"));
        basADODB::gCnn.execute(QStringLiteral(
            "CREATE TRIGGER refuse AFTER INSERT ON ORDERH BEGIN INSERT INTO guard VALUES (42); END"));
    }
    drop(1, kFile, kOrder);
    const QRegularExpression marked(QStringLiteral(R"(^POS20240501A00001\.tmp\.\d+$)"));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 0);
    ASSERT_EQ(entries(posFolder(1)).size(), 1);
    EXPECT_TRUE(marked.match(entries(posFolder(1))[0]).hasMatch()) << entries(posFolder(1))[0].toStdString();
    EXPECT_TRUE(errorFolder().isEmpty());

    // Taken up again: its new mark is made from its own name.
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 0);
    ASSERT_EQ(entries(posFolder(1)).size(), 1);
    EXPECT_TRUE(marked.match(entries(posFolder(1))[0]).hasMatch()) << entries(posFolder(1))[0].toStdString();

    basADODB::gCnn.execute(QStringLiteral("DROP TRIGGER refuse") +
                           (isPostgreSQL() ? QStringLiteral(" ON ORDERH") : QString()));
    for (int tick = 0; tick < 3 && orders() == 0; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1) << gridRows.join(u'\n').toStdString() << readText(QStringLiteral("ZAN_PF.ERR")).toStdString();
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{kFile});
    EXPECT_TRUE(errorFolder().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreFaultTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
