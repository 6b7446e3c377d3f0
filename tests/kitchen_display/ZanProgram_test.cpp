// The real ZAN, copied into an install folder with ZAN_PF beside it, seen
// from outside as a person at the screen sees it (the texts its windows
// show, ZAN_SHOWN_TEXTS_FILE) and through its files: the first start without
// ZAN.INI, one copy per folder, the system's stop, and the road of one order
// from a POS folder through ZAN_PF and the store to ZAN's order screen.
#include "ZanInstall.h"

#include <TestSupport.h>

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <Cp950.h>
#include <Databases.h>
#include <FreePort.h>
#include <IniFile.h>
#include <SettingsStore.h>
#include <TcpRelay.h>
#include <basADODB.h>
#include <basBase.h>

#include "StoreFaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <functional>

namespace testsupport {
namespace {

// The lines of the shown texts that are boxes waiting for a person: a
// message box, the confirm box, the timed message.
QStringList boxesIn(const QString& shown)
{
    QStringList boxes;
    for (const QString& line : shown.split(u'\n'))
        for (const char* box : {"MsgBox\t", "frmSure\t", "frmMsg\t", "qt_msgbox_label\t"})
            if (line.startsWith(QString::fromLatin1(box)))
                boxes << line;
    return boxes;
}

// One kitchen row of an order of today, ordered ten minutes ago, as the
// import writes it; with its head when the dish-out screen is to list it.
void addKitchenRow(platform::AdoConnection& store, const QString& key, const QString& table, const QString& item,
                   const QString& station = QStringLiteral("K"))
{
    const QDateTime ordered = QDateTime::currentDateTime().addSecs(-600);
    store.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, ItemName, "
                                 "Price, Qty, Amt, KPort, POSID, DelMark, KPMark, Remark, FileDate, RefKPType, ServType, "
                                 "KSMark, StoreID) VALUES (?, ?, ?, ?, 1, 1, ?, 100, 1, 100, 'K1', 'POS1', '0', '', '', "
                                 "?, ?, ?, '', 'S01')"),
                  {key, basBase::StoredDateText(ordered.date()), ordered.time().toString(QStringLiteral("hh:mm:ss")),
                   table, item, basBase::StoredDateText(ordered), station,
                   table.startsWith(QStringLiteral("外帶")) ? QStringLiteral("外帶") : QString()});
}

void addOrderHead(platform::AdoConnection& store, const QString& key, const QString& table)
{
    store.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, FileDate) "
                                 "VALUES (?, ?, 1, 1, ?, 1, ?)"),
                  {key, basBase::StoredDateText(QDate::currentDate()), table,
                   basBase::StoredDateText(QDateTime::currentDateTime())});
}

class ZanProgramTest : public ZanInstallTest {
protected:
    void TearDown() override
    {
        ZanInstallTest::TearDown();
        pgSession = platform::AdoConnection();
        pgStore.dropDatabase();
    }

    // A new PostgreSQL store in use (its business date set, so no first-day
    // box comes at a connect), dropped with the test, and a session of the
    // test's own on it.
    ::testing::AssertionResult openPostgresStore()
    {
        QString error;
        pgStore = testsupport::StoreDatabase::create(testsupport::Engine::PostgreSQL, install.path(), error);
        if (pgStore.connectionText.isEmpty() || !basADODB::ConnectADO(pgStore.connectionText, pgSession))
            return ::testing::AssertionFailure() << "no test database: " << error.toStdString();
        storefaults::setBusinessDate(pgSession);
        return ::testing::AssertionSuccess();
    }

    testsupport::StoreDatabase pgStore;
    platform::AdoConnection pgSession;
};

TEST_F(ZanProgramTest, FirstStartAsksForTheSettingsAndASecondCopyEndsAtOnce)
{
    QProcess& first = startZan();
    const QString said = QStringLiteral("找不到系統設定檔:") + file(QStringLiteral("ZAN.INI"));
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(said); }, 20000))
        << "the box naming the missing file never showed:\n" << shownTexts().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ZAN.INI")))) << "created once the box is answered";

    QProcess& second = startZan();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1) << "a start that did not run is no success";
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy runs on";
    EXPECT_TRUE(shownTexts().contains(said));

    ASSERT_NO_FATAL_FAILURE(stop(first, "stopped while the box waits"));
    EXPECT_TRUE(zanLog().contains(QStringLiteral("收到系統結束訊號:SIGTERM"))) << zanLog().toStdString();
}

// Without a display a box would wait offscreen for a person nobody can
// see: a start there that cannot go on (no ZAN.INI for the settings
// window, no store for the dish-out screen) ends at once, says why in its
// log and on stderr, and ends with a status a service manager reads as a
// failure.
TEST_F(ZanProgramTest, AStartWithoutADisplayThatCannotGoOnEndsAsAFailureAndSaysWhy)
{
    struct Case {
        const char* name;
        QString storeFile;  // "" leaves ZAN.INI out
        QStringList arguments;
        QString said;
    } const cases[] = {
        {"no settings", QString(), {},
         QStringLiteral("找不到系統設定檔:") + file(QStringLiteral("ZAN.INI")) +
             QStringLiteral(", 沒有顯示器無法開啟設定畫面, 程式結束")},
        {"the dish-out screen without its store", file(QStringLiteral("gone.db")),
         {QStringLiteral("--item-out"), QStringLiteral("牛肉麵")},
         QStringLiteral("找不到資料庫檔案:") + file(QStringLiteral("gone.db"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file(QStringLiteral("ZAN.INI")));
        QFile::remove(file(QStringLiteral("ZAN.LOG")));
        QFile::remove(file(QStringLiteral("shown.txt")));
        if (!c.storeFile.isEmpty())
            platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"),
                                     QStringLiteral("DataSource"), c.storeFile);
        QProcess& zan = startZanWithoutDisplay(c.arguments);
        ASSERT_TRUE(zan.waitForFinished(20000)) << "the start waits for a window nobody sees";
        EXPECT_EQ(zan.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zan.exitCode(), 1);
        EXPECT_TRUE(zanLog().contains(c.said)) << zanLog().toStdString();
        EXPECT_TRUE(terminal().contains(c.said)) << terminal().toStdString();
        EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << shownTexts().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral(".ZAN.lock"))));
    }
}

// Each screen started without a display against a store server that
// refuses it (nothing listens at its port): the terminal and the activity
// log name the driver's reason, never the password. The order screen and
// the control screen stay up and try again; the dish-out screen ends.
TEST_F(ZanProgramTest, AStartWithoutADisplayThatFindsNoStoreSaysTheDriversReason)
{
    const quint16 port = testsupport::freeLocalPort();
    ASSERT_NE(port, 0);
    const QString password = QStringLiteral("kitchen-secret-77");
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString reason = QStringLiteral("Connection refused");
    struct Case {
        const char* screen;
        QStringList arguments;
        QString said;          // the start of the line that names the store
        QString toConnectNow;  // a touch that connects at once, else the screen's own time
        bool ends;
    } const cases[] = {
        {"the order screen", {}, QStringLiteral("連線錯誤:"), QStringLiteral("cmdStart"), false},
        {"the kitchen control screen", {QStringLiteral("/KC01")}, QStringLiteral("連線失敗!"), QString(), false},
        {"the dish-out screen", {QStringLiteral("--item-out"), QStringLiteral("牛肉麵")}, QStringLiteral("連線錯誤:"),
         QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QFile::remove(file(QStringLiteral("ZAN.LOG")));
        const QString ini = file(QStringLiteral("ZAN.INI"));
        QFile::remove(ini);
        using platform::IniFile::write;
        write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), server);
        write(ini, QStringLiteral("PARAM"), QStringLiteral("Catalog"), QStringLiteral("kitchen"));
        write(ini, QStringLiteral("PARAM"), QStringLiteral("UserID"), QStringLiteral("zan"));
        write(ini, QStringLiteral("PARAM"), QStringLiteral("Password"), password);
        write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"),
              basADODB::StoreConnectionText(server, QStringLiteral("kitchen"), QStringLiteral("zan"), password));
        QProcess& zan = startZanWithoutDisplay(c.arguments);
        if (!c.toConnectNow.isEmpty()) {
            ASSERT_TRUE(shows(c.toConnectNow + u'\t', 20000));
            ASSERT_NO_FATAL_FAILURE(touch({c.toConnectNow}));
        }
        ASSERT_TRUE(waitFor([&] { return terminal().contains(reason); }, 30000))
            << "the terminal never said why:\n" << terminal().toStdString() << zanLog().toStdString();
        const QString log = zanLog();
        const qsizetype line = log.indexOf(c.said);
        ASSERT_GE(line, 0) << log.toStdString();
        EXPECT_TRUE(log.indexOf(reason, line) > line) << "the log line names the reason:\n" << log.toStdString();
        EXPECT_TRUE(terminal().contains(c.said)) << terminal().toStdString();
        EXPECT_TRUE(terminal().contains(QStringLiteral("Pwd=****"))) << terminal().toStdString();
        for (const QString& seen : {log, terminal(), readFile(file(QStringLiteral("ZAN.ERR")), true)})
            EXPECT_FALSE(seen.contains(password)) << seen.toStdString();
        if (c.ends) {
            ASSERT_TRUE(zan.waitForFinished(20000));
            EXPECT_EQ(zan.exitCode(), 1);
        } else {
            EXPECT_EQ(zan.state(), QProcess::Running) << "it stays up and tries again";
            ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped while it finds no store"));
        }
    }
}

TEST_F(ZanProgramTest, WithItsSettingsItShowsTheOrderScreenAndEndsOnTheSystemsStop)
{
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("AdminPWD"),
                             QStringLiteral("secret-admin"));
    QProcess& zan = startZan();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral(".ZAN.lock"))) && !shownTexts().isEmpty(); },
                        20000));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("設定畫面"))) << "the file exists: no settings window";
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("secret-admin")));
    // A lease broken while the program read a file ends nothing.
    ASSERT_EQ(::kill(pid_t(zan.processId()), SIGIO), 0);
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped with the order screen up"));
    const QString log = zanLog();
    const qsizetype heard = log.indexOf(QStringLiteral("收到系統結束訊號:SIGTERM"));
    EXPECT_GE(heard, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("***Program End***")), heard);
}

// A hang-up (the terminal a program was started from closing, its session
// ending) ends the order screen and the import service as their exit does:
// the signal and the end in the log, and the store closed. Each is the
// store's last session, whose close leaves no write-ahead log behind; a
// program killed by the hang-up would leave the frames of a write made
// while it had the store open. Stops that follow the hang-up at once (a
// SIGTERM, the hang-up again) end nothing twice: one signal line, one end
// line, whichever of them the program took first.
TEST_F(ZanProgramTest, AHangUpEndsZanAndZanPfAsTheirExitDoesAndClosesTheStore)
{
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("ZAN_PF"),
                             QStringLiteral("N"));
    const QString log = storeFile() + QStringLiteral("-wal");
    struct Case {
        const char* program;
        QString logFile;
        QList<int> stops;
    };
    const QList<int> hangUp{SIGHUP}, andMore{SIGHUP, SIGTERM, SIGHUP};
    const Case cases[] = {
        {"ZAN", file(QStringLiteral("ZAN.LOG")), hangUp},
        {"ZAN_PF", file(QStringLiteral("ZAN_PF.LOG")), hangUp},
        {"ZAN, more stops after the hang-up", file(QStringLiteral("ZAN.LOG")), andMore},
        {"ZAN_PF, more stops after the hang-up", file(QStringLiteral("ZAN_PF.LOG")), andMore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const bool service = QByteArray(c.program).startsWith("ZAN_PF");
        const qsizetype before = readFile(c.logFile, true).size();
        QFile::remove(file(QStringLiteral("shown.txt")));  // what the program before showed
        QProcess& program = service ? startService() : startZan();
        if (service) {
            ASSERT_TRUE(waitFor([&] { return readFile(c.logFile, true).mid(before).contains(QStringLiteral("服務已啟動")); },
                                30000))
                << readFile(c.logFile, true).toStdString();
        } else {
            // Connected at once; the connect's fill draws the empty panels.
            ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
            ASSERT_TRUE(shows(QStringLiteral("cmdOrderPID0\t^ _ ^"), 20000));
        }
        {
            // A write of another program while this one has the store open.
            platform::AdoConnection other;
            ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(storeFile(), {}, {}, {}), other, 10));
            other.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, 'Y')"),
                          {QStringLiteral("HangUp") + QString::number(program.processId())});
        }
        ASSERT_GT(QFileInfo(log).size(), 0) << "the write left no frames in the log";

        for (int signal : c.stops)
            ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the hang-up";
        EXPECT_EQ(program.exitCode(), 0);
        const QString said = readFile(c.logFile, true).mid(before);
        const qsizetype heard = said.indexOf(QStringLiteral("收到系統結束訊號:"));
        EXPECT_GE(heard, 0) << said.toStdString();
        if (c.stops == hangUp) {
            EXPECT_EQ(said.mid(heard).section(u'\n', 0, 0).trimmed(), QStringLiteral("收到系統結束訊號:SIGHUP"));
        }
        EXPECT_GT(said.indexOf(QStringLiteral("***Program End***"), heard), heard) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("收到系統結束訊號:")), 1) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("***Program End***")), 1) << said.toStdString();
        EXPECT_EQ(QFileInfo(log).size(), 0) << "the store was not closed";
    }
}

// A touch from outside reaches the shown control: the exit button ends the
// program as a cook's touch would.
TEST_F(ZanProgramTest, ATouchFromOutsideEndsTheProgramThroughItsExitButton)
{
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("StoreNo"),
                             QStringLiteral("S001"));
    QProcess& zan = startZan();
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("cmdExit\t")); }, 20000))
        << shownTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("noSuchControl"), QStringLiteral("cmdExit")}));
    ASSERT_TRUE(zan.waitForFinished(5000)) << "the touch never reached the exit button";
    EXPECT_EQ(zan.exitCode(), 0);
    EXPECT_TRUE(zanLog().contains(QStringLiteral("ZAN_TOUCH_FILE: 畫面上沒有 noSuchControl"))) << zanLog().toStdString();
    EXPECT_TRUE(zanLog().contains(QStringLiteral("***Program End***")));
}

// The start argument opens the kitchen control screen in place of the order
// screen; it connects through GCNT and ends on the system's stop as well.
TEST_F(ZanProgramTest, StartArgumentOpensTheKitchenControlScreen)
{
    const QString store = basADODB::StoreConnectionText(file(QStringLiteral("store.db")), {}, {}, {});
    {
        // The store is there (the screen never makes one).
        platform::AdoConnection made;
        ASSERT_TRUE(basADODB::ConnectADO(store, made, 10));
    }
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("GCNT"), store);
    QProcess& zan = startZan({}, {QStringLiteral("/kc01")});
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("連線成功")); }, 20000))
        << shownTexts().toStdString();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("出菜口控菜作業")));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("日結轉"))) << "no order screen";
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped with the control screen up"));
}

// The dish-out screen ends on the system's stop as its 離開 ends it.
TEST_F(ZanProgramTest, TheDishOutScreenEndsOnTheSystemsStop)
{
    const QString store = file(QStringLiteral("store.db"));
    {
        platform::AdoConnection made;
        ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(store, {}, {}, {}), made, 10));
    }
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("DataSource"), store);
    QProcess& zan = startZan({}, {QStringLiteral("--item-out"), QStringLiteral("牛肉麵")});
    ASSERT_TRUE(shows(QStringLiteral("cmdExit\t離開"), 20000));
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped with the dish-out screen up"));
}

// The kitchen control screen runs all day: a store restart under it (its
// sessions ended from outside) is logged once, and the screen keeps running,
// connects again by itself and logs the recovery.
TEST_F(ZanProgramTest, TheKitchenControlScreenOutlivesAStoreRestart)
{
    if (testsupport::skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    ASSERT_TRUE(openPostgresStore());
    const QString ini = file(QStringLiteral("ZAN.INI"));
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"), pgStore.connectionText);
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QStringLiteral("1"));
    QProcess& zan = startZan({}, {QStringLiteral("/KC01")});
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("連線成功")); }, 20000))
        << shownTexts().toStdString();
    // The store goes away during service: once the start-up has read the
    // store's parameters and the refresh ticks (the clock in the status).
    const QRegularExpression ticking(QStringLiteral("elaMsg\t\\d\\d:\\d\\d:\\d\\d"));
    ASSERT_TRUE(waitFor([&] { return ticking.match(shownTexts()).hasMatch(); }, 20000)) << shownTexts().toStdString();

    const QString lost = QStringLiteral("資料庫連線中斷, 稍後自動重新連線:");
    ASSERT_TRUE(waitFor(
        [&] {
            storefaults::endOtherSessions(pgSession);
            return zanLog().contains(lost);
        },
        20000))
        << zanLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("資料庫連線恢復")); }, 20000))
        << zanLog().toStdString();
    EXPECT_EQ(zan.state(), QProcess::Running);
    EXPECT_EQ(zanLog().count(lost), 1);
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped after the store came back"));
}

// The install has used its store; then ZAN.INI names a file that is not
// there (a misspelt name beside the store). Neither the screens nor the
// ZAN_PF that the order screen starts make a store there: the control
// screen's status, the order screen's red header and ZAN_PF's log name the
// missing path and the store the install used last.
TEST_F(ZanProgramTest, AMisspeltStoreMakesNoStoreAndEveryProgramNamesTheStoreUsedLast)
{
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
    const QString ini = file(QStringLiteral("ZAN.INI"));
    using platform::IniFile::write;
    write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"), basADODB::StoreConnectionText(storeFile(), {}, {}, {}));
    {
        QProcess& used = startZan({}, {QStringLiteral("/KC01")});
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral("LastStore.txt"))); }, 30000))
            << shownTexts().toStdString() << zanLog().toStdString();
        ASSERT_NO_FATAL_FAILURE(stop(used, "stopped once it used the store"));
    }
    const QString misspelt = file(QStringLiteral("STROE.db"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), misspelt);
    write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"), basADODB::StoreConnectionText(misspelt, {}, {}, {}));
    const QString said = QStringLiteral("找不到資料庫檔案:") + misspelt + QStringLiteral(", 本程式上次使用的資料庫:") +
                         QFileInfo(storeFile()).canonicalFilePath();
    const auto shownIn = [&](const QString& control) {
        for (const QString& line : shownTexts().split(u'\n'))
            if (line.startsWith(control + u'\t') && line.contains(said))
                return true;
        return false;
    };

    QProcess& control = startZan({}, {QStringLiteral("/KC01")});
    EXPECT_TRUE(waitFor([&] { return shownIn(QStringLiteral("elaMsg")); }, 30000)) << shownTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(control, "stopped once its status named both stores"));

    QProcess& order = startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1")}});
    const QString serviceLog = file(QStringLiteral("ZAN_PF.LOG"));
    EXPECT_TRUE(waitFor([&] { return readFile(serviceLog, true).contains(said); }, 40000))
        << readFile(serviceLog, true).toStdString();
    EXPECT_TRUE(waitFor([&] { return shownIn(QStringLiteral("elaHead")); }, 60000)) << shownTexts().toStdString();
    for (const char* side : {"", "-wal", "-checkpoint", "-sessions"})
        EXPECT_FALSE(QFileInfo::exists(misspelt + QLatin1String(side))) << side;
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(order, "stopped while the store is missing"));
}

// The order screen's store comes up late (a share with the store file
// mounted after the PC started): a touch in the first seconds only says that
// the store is not connected yet, the connect 30 seconds after the start
// says in the red header why it failed, without a box, and the screen
// connects by itself once the store is there and shows its orders.
TEST_F(ZanProgramTest, TheOrderScreenConnectsByItselfToAStoreThatComesUpLate)
{
    storefaults::LateStore late(testsupport::Engine::SQLite, install.path());
    const QString ini = file(QStringLiteral("ZAN.INI"));
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), late.name());
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001"));
    QProcess& zan = startZan();
    ASSERT_TRUE(shows(QStringLiteral("cmdListOrder\t"), 20000));
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdListOrder"), QStringLiteral("cmdOrderPID0")}));
    ASSERT_TRUE(shows(QStringLiteral("elaHead\t資料庫尚未連線"), 10000));
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(file(QStringLiteral("touch.txt"))); }, 10000));
    QThread::msleep(600);  // both touches taken
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();

    ASSERT_TRUE(shows(QStringLiteral("elaHead\t連線錯誤:"), 40000));
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    QString error;
    ASSERT_TRUE(late.comeUp(
        [](platform::AdoConnection& store) {
            addKitchenRow(store, QStringLiteral("外帶8號-1"), QStringLiteral("外帶8號"), QStringLiteral("蚵仔煎"));
        },
        error))
        << error.toStdString();
    EXPECT_TRUE(shows(QStringLiteral("蚵仔煎"), 20000));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("cmdDayEnd\t日結轉")));
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    const QString log = zanLog();
    EXPECT_EQ(log.count(QStringLiteral("連線錯誤:")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped once the store came up"));
}

// The kitchen control screen's store server starts after the counter's PC
// (a database created later): the status says so in red without a box, and
// the screen connects and refreshes by itself once the store answers.
TEST_F(ZanProgramTest, TheKitchenControlScreenConnectsByItselfToAStoreThatComesUpLate)
{
    if (testsupport::skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    storefaults::LateStore late(testsupport::Engine::PostgreSQL, install.path());
    const QString ini = file(QStringLiteral("ZAN.INI"));
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"), late.connectionText());
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QStringLiteral("1"));
    QProcess& zan = startZan({}, {QStringLiteral("/KC01")});
    ASSERT_TRUE(shows(QStringLiteral("elaMsg\t與主機的連線中斷:"), 20000));
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    QThread::msleep(3000);  // a few tries go by
    QString error;
    ASSERT_TRUE(late.comeUp(
        [](platform::AdoConnection& store) {
            addKitchenRow(store, QStringLiteral("A3-1"), QStringLiteral("A3"), QStringLiteral("三杯雞"));
        },
        error))
        << error.toStdString();
    EXPECT_TRUE(shows(QStringLiteral("fgOutItem(1,2)\t三杯雞"), 40000));
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    const QString log = zanLog();
    EXPECT_EQ(log.count(QStringLiteral("連線失敗!")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped once the store came up"));
}

// The store's server starts 45 s after the store's PC: ZAN and the ZAN_PF it
// starts find no store, and a POS terminal's order waits meanwhile. Both
// try again at least every 10 s, so the order is on the order screen within
// 15 s of the server answering.
TEST_F(ZanProgramTest, AnOrderIsOnTheScreenWithinSecondsOfAStoreServerThatStartsLate)
{
    if (testsupport::skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    ASSERT_TRUE(openPostgresStore());
    testsupport::TcpRelay server(QStringLiteral("127.0.0.1"),
                                 quint16(qEnvironmentVariableIntValue("ZAN_TEST_PG_PORT") ? qEnvironmentVariableIntValue("ZAN_TEST_PG_PORT")
                                                                                         : 5432));
    ASSERT_TRUE(server.start(testsupport::TcpRelay::Mode::Closed));  // not started yet
    const QString ini = file(QStringLiteral("ZAN.INI"));
    using platform::IniFile::write;
    write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("Catalog"), pgStore.name);
    write(ini, QStringLiteral("PARAM"), QStringLiteral("UserID"), qEnvironmentVariable("ZAN_TEST_PG_USER", QStringLiteral("postgres")));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("ZAN_PF"), QStringLiteral("Y"));
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("POS1")));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("KPFileDir1"), posFolder(1));
    QElapsedTimer sinceStart;
    sinceStart.start();
    QProcess& zan = startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0")}});
    const QString serviceLog = file(QStringLiteral("ZAN_PF.LOG"));
    ASSERT_TRUE(waitFor([&] { return readFile(serviceLog, true).contains(QStringLiteral("主機連線失敗, 將自動重試連線")); },
                        40000))
        << readFile(serviceLog, true).toStdString();
    const QString order = QStringLiteral("POS20240501A00001.PRT");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + order, posFolder(1) + u'/' + order));

    // The server's start, 45 s after the PC's.
    waitFor([&] { return sinceStart.elapsed() >= 45000; }, 60000);
    server.setMode(testsupport::TcpRelay::Mode::Forward);
    QElapsedTimer sinceUp;
    sinceUp.start();
    EXPECT_TRUE(shows(QStringLiteral("雞腿飯"), 40000)) << readFile(serviceLog, true).toStdString();
    EXPECT_LE(sinceUp.elapsed(), 15000);
    EXPECT_EQ(readFile(serviceLog, true).count(QStringLiteral("主機連線失敗, 將自動重試連線")), 1) << "said once";
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped once the order showed"));
}

// The dish-out screen is open when the store restarts (its sessions ended
// from outside): the touch on a take-away order that meets the lost session
// costs one message and changes nothing; after it the next touch opens the
// session again, and the whole order is served once, with one packing slip,
// and nothing else.
TEST_F(ZanProgramTest, TheDishOutScreenOutlivesAStoreRestartWithOneMessageAndNoHalfServe)
{
    if (testsupport::skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    ASSERT_TRUE(openPostgresStore());
    addOrderHead(pgSession, QStringLiteral("A5-3"), QStringLiteral("A5"));
    addKitchenRow(pgSession, QStringLiteral("A5-3"), QStringLiteral("A5"), QStringLiteral("牛肉麵"));
    addOrderHead(pgSession, QStringLiteral("外帶-0012"), QStringLiteral("外帶"));
    addKitchenRow(pgSession, QStringLiteral("外帶-0012"), QStringLiteral("外帶"), QStringLiteral("牛肉麵"));
    addKitchenRow(pgSession, QStringLiteral("外帶-0012"), QStringLiteral("外帶"), QStringLiteral("紅茶"), QStringLiteral("B"));

    const QString ini = file(QStringLiteral("ZAN.INI"));
    using platform::IniFile::write;
    write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"),
          qEnvironmentVariable("ZAN_TEST_PG_HOST", QStringLiteral("127.0.0.1")) + u':' +
              qEnvironmentVariable("ZAN_TEST_PG_PORT", QStringLiteral("5432")));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("Catalog"), pgStore.name);
    write(ini, QStringLiteral("PARAM"), QStringLiteral("UserID"), qEnvironmentVariable("ZAN_TEST_PG_USER", QStringLiteral("postgres")));
    // The ticket printer's port is a file of the install folder.
    const QString port = file(QStringLiteral("lpt1.out"));
    {
        QFile printer(port);
        ASSERT_TRUE(printer.open(QIODevice::WriteOnly));
    }
    {
        const QByteArray previous = qgetenv("ZAN_SETTINGS_FILE");
        qputenv("ZAN_SETTINGS_FILE", file(QStringLiteral("settings.ini")).toLocal8Bit());
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"),
                                      QFileInfo(port).absolutePath());
        qputenv("ZAN_SETTINGS_FILE", previous);
    }

    QProcess& zan = startZan({}, {QStringLiteral("--item-out"), QStringLiteral("牛肉麵")});
    ASSERT_TRUE(shows(QStringLiteral("fgOrderList(2,1)\t外帶-0012"), 20000));
    storefaults::endOtherSessions(pgSession);

    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("fgOrderList(2,1)")}));
    ASSERT_TRUE(shows(QStringLiteral("資料庫連線中斷:"), 20000));
    ASSERT_EQ(boxesIn(shownTexts()).filter(QStringLiteral("MsgBox\t")).size(), 1)
        << boxesIn(shownTexts()).join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("vbOK")}));
    ASSERT_TRUE(waitFor([&] { return boxesIn(shownTexts()).isEmpty(); }, 20000))
        << boxesIn(shownTexts()).join(u'\n').toStdString();

    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("fgOrderList(2,1)")}));
    ASSERT_TRUE(shows(QStringLiteral("\t紅茶"), 20000));
    EXPECT_TRUE(boxesIn(shownTexts()).isEmpty()) << boxesIn(shownTexts()).join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdItemOutAll")}));
    ASSERT_TRUE(zan.waitForFinished(10000)) << "the screen closes after the serve:\n" << shownTexts().toStdString();
    EXPECT_EQ(zan.exitCode(), 0);

    const auto servedOf = [this](const QString& key) {
        return vb::CStr(pgSession.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OrderPID = ? AND "
                                                         "UpdDate IS NOT NULL"),
                                          {key})
                            .value(0));
    };
    EXPECT_EQ(servedOf(QStringLiteral("外帶-0012")), QStringLiteral("2"));
    EXPECT_EQ(servedOf(QStringLiteral("A5-3")), QStringLiteral("0"));
    QFile slip(port);
    ASSERT_TRUE(slip.open(QIODevice::ReadOnly));
    EXPECT_EQ(slip.readAll().count(platform::Cp950::encode(QStringLiteral("<打包單>"))), 1);
    const QString log = zanLog();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1) << log.toStdString();
    EXPECT_FALSE(readFile(file(QStringLiteral("ZAN.ERR")), true).contains(QStringLiteral("fmItemOut_ShowList")))
        << "no second message for the same touch";
}

// ZAN starts ZAN_PF in its own folder; a print file that waited in a POS
// folder for the service is imported at the service's second scan and on
// ZAN's screen at its next poll.
//
// Needs the order screen (fmKC03): it starts ZAN_PF at load ("啟動ZAN_PF
// OK: " in ZAN.LOG), connects 30 seconds after load and shows the order's
// items in a panel.
//
// Each leg is timed against the timers it waits for, with room for a loaded
// machine; the two together come to about two seconds. A file that waited
// for the service and is watched for the whole settle (1.5 s) still fails
// the first leg.
TEST_F(ZanProgramTest, APrintFileThatWaitedForTheServiceIsTakenAtTheSecondScanAndShownAtTheNextPoll)
{
    // ZAN connects 30 s after its window loads; the service starts after it.
    constexpr int kZanConnectSeconds = 30;
    constexpr int kScanMs = 500;         // the file is seen at the start's scan, taken at the next
    constexpr int kPollMs = 1000;        // ZAN reads the store once a second
    constexpr int kFlashMs = 400;        // and flashes its header before the panels show
    constexpr int kShownTextsMs = 50;    // how often ZAN writes what it shows
    constexpr int kLoadMarginMs = 700;   // the suite runs many programs at once
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
    const QString store = storeFile();

    startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QString::number(kZanConnectSeconds + 4)},
              {QStringLiteral("ZAN_SHOWN_TEXTS_INTERVAL_MS"), QString::number(kShownTextsMs)}});
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("啟動ZAN_PF OK: ")); }, 20000))
        << zanLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral(".ZAN_PF.lock"))); }, 20000))
        << "ZAN_PF was not started in ZAN's folder";
    // The terminal's file waits for the service (written long enough before
    // its start to be taken at its second scan).
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/POS20240501A00001.PRT"),
                            file(QStringLiteral("POS1/POS20240501A00001.PRT"))));

    const QString serviceLog = file(QStringLiteral("ZAN_PF.LOG"));
    ASSERT_TRUE(waitFor([&] { return readFile(serviceLog, true).contains(QStringLiteral("服務已啟動")); },
                        (kZanConnectSeconds + 30) * 1000))
        << readFile(serviceLog, true).toStdString();
    QElapsedTimer sinceServiceStart;
    sinceServiceStart.start();

    platform::AdoConnection reader = platform::AdoConnection::create();
    reader.setConnectionString(basADODB::StoreConnectionText(store, QString(), QString(), QString()));
    auto orderRows = [&] {
        try {
            if (!reader.isOpen())
                reader.open();
            platform::AdoRecordset rows = reader.execute(
                QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = ?"), {QStringLiteral("雞腿飯")});
            return rows.value(0).toInt() > 0;
        } catch (...) {
            return false;
        }
    };
    constexpr int kImportedWithinMs = kScanMs + kLoadMarginMs;
    ASSERT_TRUE(waitFor(orderRows, std::max(0, kImportedWithinMs - int(sinceServiceStart.elapsed()))))
        << "the order was not in ORDERI " << kImportedWithinMs << " ms after the service started:\n"
        << readFile(serviceLog, true).toStdString();
    const qint64 imported = sinceServiceStart.elapsed();
    EXPECT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("雞腿飯")); },
                        kPollMs + kFlashMs + kShownTextsMs + kLoadMarginMs))
        << "ZAN did not show the order at its next poll (imported " << imported << " ms after the service started, "
        << sinceServiceStart.elapsed() - imported << " ms ago):\n"
        << shownTexts().toStdString() << zanLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("LOG/POS20240501A00001.PRT")))) << "filed away by ZAN_PF";
}

}  // namespace
}  // namespace testsupport
