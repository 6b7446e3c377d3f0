// The service start: the store connection from ZAN.INI (SQLite by default,
// PostgreSQL when DataSource names a host, the password never shown), the
// folder and ticket-printer checks, and the beverage list's reload.
#include "ImportFixture.h"

#include <Clock.h>
#include <Commands.h>
#include <Cp950.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

using import_service::ImportService;
using Outcome = ImportService::StartOutcome;

// Reads back one value of the link state that a service start leaves in the settings store. The
// tests below find DBCONN empty after a successful connect and ERROR after a failed one.
QString linkState(const QString& value)
{
    return platform::SettingsStore::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), value);
}

class ServiceStartTest : public ImportServiceTest {};

TEST_P(ServiceStartTest, StartConnectsFromZanIniAndChecksFoldersAndPrinter)
{
    // The stale ERROR is planted first, so that the empty DBCONN checked further down proves the
    // start cleared it, not merely that nothing was ever written.
    platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("DBCONN"),
                                  QStringLiteral("ERROR"));
    // The folders cover three cases: 1 and 2 are blank and give no row, 3 keeps the fixture's
    // folder and gives one row, and 4 names a missing directory and gives two, its path and the
    // complaint.
    setIni(QStringLiteral("KPFileDir1"), QString());
    setIni(QStringLiteral("KPFileDir2"), QString());
    setIni(QStringLiteral("KPFileDir4"), path(QStringLiteral("gone")));
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF1"));
    // Stands in for the system's printer list, so the result does not depend on the machine: OF1
    // counts as installed and every other name does not.
    service.printerInstalled = [](const QString& name) { return name == u"OF1"; };
    ASSERT_EQ(service.StartService(), Outcome::Running);

    QString shown = isPostgreSQL() ? QStringLiteral("Driver={PostgreSQL Unicode}") : QStringLiteral("Driver={SQLite3 ODBC Driver}");
    // Stops the test before the fixed indexes 0 to 5 below could run past the end of the list;
    // further rows are allowed.
    ASSERT_GE(gridRows.size(), 6);
    EXPECT_TRUE(gridRows[0].startsWith(QStringLiteral("連線|主機連線OK:"))) << gridRows[0].toStdString();
    EXPECT_TRUE(gridRows[0].contains(shown));
    // Compared as a block, so the order counts too: folder 3, folder 4, folder 4 missing, then the
    // printer. A row for a blank folder would shift the block and fail here.
    EXPECT_EQ(gridRows.mid(1, 4),
              (QStringList{QStringLiteral("參數設定|POS3出單檔資料夾: ") + posFolder(3),
                           QStringLiteral("參數設定|POS4出單檔資料夾: ") + path(QStringLiteral("gone")),
                           QStringLiteral("參數設定|POS4出單檔資料夾不存在:") + path(QStringLiteral("gone")),
                           QStringLiteral("參數設定|OF出單機:OF1")}));
    EXPECT_TRUE(gridRows[5].startsWith(QStringLiteral("START|服務已啟動...(2024/03/05 14:05:09)")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("服務已啟動...(2024/03/05 14:05:09)")));
    EXPECT_EQ(linkState(QStringLiteral("DBCONN")), QString());
    EXPECT_EQ(basADODB::gDBType, isPostgreSQL() ? QStringLiteral("PG_SQL") : QStringLiteral("SQLITE"));

    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF2"));
    gridRows.clear();
    ASSERT_EQ(service.StartService(), Outcome::Running);
    EXPECT_TRUE(gridRows.contains(QStringLiteral("參數設定|設定OF出單機未安裝:OF2")));
}

// Without a POS folder there is nothing to import: the start says so and
// connects to no store.
TEST_P(ServiceStartTest, NoFolderSetMeansNoScan)
{
    for (int n = 1; n <= 4; ++n)
        setIni(QStringLiteral("KPFileDir") + QString::number(n), QString());
    // The whole list is compared, so a connection row before or after the message would fail the
    // test.
    EXPECT_EQ(service.StartService(), Outcome::NoSettings);
    EXPECT_EQ(gridRows, QStringList{QStringLiteral("參數設定|未設定POS出單檔資料夾, 系統無法作業")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceStartTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// Runs the service on a program folder with its own ZAN.INI, for starts whose store settings each
// test chooses itself. Log rows are gathered as "type|text", and both waits are taken out so that
// no test sits idle.
class ServiceSettingsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
        bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder.path());
        // Without at least one folder key the start would end as NoSettings before it tried to
        // connect. Only the key is set here; a test that needs the directory creates it.
        setIni(QStringLiteral("KPFileDir1"), path(QStringLiteral("POS1")));  // a service with work to do
        service.log.toGrid = [this](const QString& type, const QString& text) { rows.append(type + u'|' + text); };
        service.beverageListWait = [] {};
        service.scan.settleTime = std::chrono::milliseconds(0);
    }
    void TearDown() override
    {
        // The connection is a global that outlives the fixture, so it is replaced with a fresh one
        // before the base class tears down; otherwise the next test would begin with this test's
        // store.
        basADODB::gCnn = platform::AdoConnection();
        ProgramFolderTest::TearDown();
    }
    void setIni(const QString& key, const QString& value)
    {
        basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
    }

    ImportService service;
    QStringList rows;
};

TEST_F(ServiceSettingsTest, FailedConnectIsLoggedWithoutThePassword)
{
    setIni(QStringLiteral("DataSource"), QStringLiteral("127.0.0.1:1"));
    setIni(QStringLiteral("Catalog"), QStringLiteral("store"));
    setIni(QStringLiteral("UserID"), QStringLiteral("pos"));
    setIni(QStringLiteral("Password"), QStringLiteral("s3cret!"));
    EXPECT_EQ(service.StartService(), Outcome::Offline);
    // One row only: a failed connect ends the start before the folder and printer checks add
    // theirs.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("連線|主機連線失敗:Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("Pwd=****")));
    // Searched without the final "!", so a password cut short at that character would be caught as
    // well.
    EXPECT_FALSE(rows[0].contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(readText(QStringLiteral("ZAN_PF.ERR")).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.ERR")).contains(QStringLiteral("ConnectADO:")));
    EXPECT_EQ(linkState(QStringLiteral("DBCONN")), QStringLiteral("ERROR"));
}

// A store file with a write-ahead log beside it that is not its own (the
// log of another file), and no record of the programs to check the two
// against, is refused, never opened: the service stays offline and its log
// says why.
TEST_F(ServiceSettingsTest, AStoreFileTheGuardRefusesKeepsTheServiceOfflineAndSaysWhy)
{
    const auto sqlite = [this](const QStringList& arguments) {
        const testsupport::CommandResult ran = testsupport::runCommand(QStringLiteral("sqlite3"), arguments);
        ASSERT_TRUE(ran.ok) << ran.output.toStdString();
    };
    // SQLite normally checkpoints and deletes the log when the last connection closes. The switch
    // keeps other.db-wal on disk after the tool exits, so there is a log to copy.
    sqlite({QStringLiteral("-cmd"), QStringLiteral(".dbconfig no_ckpt_on_close on"), path(QStringLiteral("other.db")),
            QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE x (a); INSERT INTO x VALUES (1);")});
    sqlite({path(QStringLiteral("STORE.db")), QStringLiteral("CREATE TABLE y (b);")});
    // SQLite looks for a database's log under its name plus "-wal", so the copy now passes for the
    // log of STORE.db.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("other.db-wal")), path(QStringLiteral("STORE.db-wal"))));
    const QByteArray file = readBytes(QStringLiteral("STORE.db"));

    EXPECT_EQ(service.StartService(), Outcome::Offline);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("無法核對:") + path(QStringLiteral("STORE.db"))))
        << rows[0].toStdString();
    EXPECT_TRUE(service.lastConnectFailure().startsWith(QStringLiteral("資料庫檔案已被覆蓋或更換")));
    // Unchanged bytes show that the refused start wrote nothing to the store file.
    EXPECT_EQ(readBytes(QStringLiteral("STORE.db")), file);
}

TEST_F(ServiceSettingsTest, EmptyDataSourceIsTheEmbeddedStoreFile)
{
    QDir().mkpath(path(QStringLiteral("POS1")));
    setIni(QStringLiteral("KPFileDir1"), path(QStringLiteral("POS1")));
    ASSERT_EQ(service.StartService(), Outcome::Running) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("STORE.db"))));
    EXPECT_EQ(basADODB::gDBType, QStringLiteral("SQLITE"));
    // Back-office parameters were loaded on the connect: the business date was set.
    EXPECT_TRUE(shownMessages.contains(QStringLiteral("營業日期設定錯誤\r\n重設為: 2024/03/05")));
}

TEST_F(ServiceSettingsTest, BeverageListReloadsOnTheMinuteWhenItsFileChanged)
{
    service.LoadBeverageListAtSetUp();
    EXPECT_EQ(rows, QStringList{QStringLiteral("啟動|沒有讀到飲料設定檔(ItemB.txt)...")});
    QDir().mkpath(path(QStringLiteral("POS1")));
    setIni(QStringLiteral("KPFileDir1"), path(QStringLiteral("POS1")));
    ASSERT_EQ(service.StartService(), Outcome::Running);

    // The name differs in case from the ItemB.txt of the log messages, so the lookup must ignore
    // case. The second line has no price, yet its name still has to reach the list.
    writeBytes(QStringLiteral("itemb.TXT"), platform::Cp950::encode(u"紅茶,20\r\n綠茶"));
    QString clock;
    service.showClock = [&] { clock = platform::Clock::now().toString(QStringLiteral("HH:mm:ss")); };
    // At 12:00:30 the tick shows the clock but leaves the list alone; the reload comes at
    // 12:01:00, when the seconds are zero.
    platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 30)));
    rows.clear();
    service.Tick();
    EXPECT_EQ(clock, QStringLiteral("12:00:30"));
    EXPECT_TRUE(service.beverageRows().isEmpty());

    platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(12, 1, 0)));
    service.Tick();
    ASSERT_EQ(service.beverageRows().size(), 2);
    EXPECT_EQ(service.beverageRows()[0], (QStringList{QStringLiteral("紅茶"), QStringLiteral("20")}));
    EXPECT_EQ(service.importSettings().beverageNames, (QStringList{QStringLiteral("紅茶"), QStringLiteral("綠茶")}));
    EXPECT_EQ(rows.filter(QStringLiteral("資料更新|飲料設定檔(ItemB.txt)更新, 檔案時間: ")).size(), 1);

    // The clock still stands at 12:01:00, so only the unchanged file can hold back another reload.
    service.Tick();  // the same file: no second reload
    EXPECT_EQ(rows.filter(QStringLiteral("資料更新")).size(), 1);
}

}  // namespace
}  // namespace testsupport
