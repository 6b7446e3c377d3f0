// The service window on the offscreen platform: its set-up, the start by hand
// and by the start timer, the scan through Timer1 into the log grid and the
// order grids, what the header says of the store, the log grid's row limit,
// the exit and the close box.
#include <FormActions.h>
#include "WindowFixture.h"

#include <Clock.h>
#include <ConnectionText.h>
#include <Cp950.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <Paths.h>
#include <ScreenLayout.h>
#include <basADODB.h>
#include <ProgramEnd.h>
#include <Prompts.h>
#include <ServiceStart.h>
#include <SingleInstance.h>
#include <basBase.h>
#include <bmMain.h>
#include <fmMain.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace testsupport {
namespace {

class WindowTest : public ServiceWindowTest {};

TEST_P(WindowTest, SetUpWaitsFiftySecondsWithTheBeverageListLoaded)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("DEDUDazod"));
    EXPECT_TRUE(window->TimerStart->isActive());
    EXPECT_EQ(window->TimerStart->interval(), 50000);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->elaMsg->Caption(), QStringLiteral("本作業50秒後自動啟動"));
    EXPECT_EQ(window->lblHead[2]->text(), QStringLiteral("2024/03/05"));
    EXPECT_EQ(window->fgSysLog->TextMatrix(0, 0), QStringLiteral("時間"));
    EXPECT_EQ(window->fgItemB->Rows(), 3);
    EXPECT_EQ(window->fgItemB->TextMatrix(1, 0), QStringLiteral("紅茶"));
    EXPECT_EQ(window->fgItemB->TextMatrix(1, 1), QStringLiteral("20"));
    EXPECT_EQ(window->tabPage->CurrTab(), 0);
    EXPECT_FALSE(window->tabPage->isTabVisible(1));
    EXPECT_FALSE(window->tabPage->isTabVisible(5));
    EXPECT_TRUE(window->tabPage->isTabVisible(3));
    EXPECT_FALSE(window->cmdStart->isHidden());
    EXPECT_TRUE(window->cmdStop->isHidden());
}

// The status line names the delay the start timer really waits, also where
// an installer or a test shortens it.
TEST_P(WindowTest, TheStatusLineNamesTheDelayTheStartWaits)
{
    struct Case {
        const char* delay;  // ZAN_PF_START_DELAY, nullptr: not set
        int milliseconds;
        QString said;
    };
    const Case cases[] = {{nullptr, 50000, QStringLiteral("本作業50秒後自動啟動")},
                          {"5", 5000, QStringLiteral("本作業5秒後自動啟動")},
                          {"12", 12000, QStringLiteral("本作業12秒後自動啟動")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay ? c.delay : "not set");
        if (c.delay)
            qputenv("ZAN_PF_START_DELAY", c.delay);
        else
            qunsetenv("ZAN_PF_START_DELAY");
        window = std::make_unique<fmMain>();
        qunsetenv("ZAN_PF_START_DELAY");
        EXPECT_EQ(window->TimerStart->interval(), c.milliseconds);
        EXPECT_EQ(window->elaMsg->Caption(), c.said);
    }
}

// A start whose ZAN.INI is missing or sets no POS folder has nothing to
// do: it opens no store (an empty DataSource would make one in the program
// folder), the window stays stopped, and the reason reads at once (not
// after the start's wait) in the status line and whole in the log grid,
// whose columns are sized to it; 啟動服務 says it again.
TEST_P(WindowTest, AStartWithoutSettingsSaysWhyInTheWindowAndOpensNoStore)
{
    struct Case {
        const char* name;
        std::function<void()> settings;
        QString reason;
    };
    const Case cases[] = {
        {"no POS folder",
         [&] {
             for (int n = 1; n <= 4; ++n)
                 setIni(QStringLiteral("KPFileDir%1").arg(n), QString());
         },
         QStringLiteral("未設定POS出單檔資料夾, 系統無法作業")},
        {"no ZAN.INI", [&] { ASSERT_TRUE(QFile::remove(path(QStringLiteral("ZAN.INI")))); },
         QStringLiteral("找不到系統設定檔:") + path(QStringLiteral("ZAN.INI"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.settings();
        basADODB::gCnn = platform::AdoConnection();
        window = std::make_unique<fmMain>();
        window->showNormal();
        EXPECT_FALSE(window->TimerStart->isActive()) << "no start to wait for";
        EXPECT_EQ(window->elaMsg->Caption(), c.reason);
        EXPECT_EQ(logRows().last(), QStringLiteral("參數設定|") + c.reason);
        window->cmdStart->click();
        EXPECT_EQ(window->elaMsg->Caption(), c.reason);
        EXPECT_EQ(logRows().last(), QStringLiteral("參數設定|") + c.reason);
        EXPECT_TRUE(testsupport::cellsWhole(window->fgSysLog));
        EXPECT_FALSE(window->cmdStart->isHidden()) << "stopped: 啟動服務 starts it once ZAN.INI is put right";
        EXPECT_FALSE(window->Timer1->isActive());
        EXPECT_FALSE(window->TimerRetry->isActive());
        EXPECT_FALSE(basADODB::gCnn.isOpen());
        EXPECT_TRUE(logRows().filter(QStringLiteral("連線|")).isEmpty()) << logRows().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("STORE.db"))));
    }
}

TEST_P(WindowTest, StartByHandScansAndShowsTheOrderAndTheLog)
{
    drop(1, QStringLiteral("POS20240501A00001.PRT"),
         {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"), QStringLiteral("Op:007"),
          QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("   x2"), QStringLiteral("  *加辣"),
          QStringLiteral("紅茶")});
    window->cmdStart->click();
    EXPECT_FALSE(window->TimerStart->isActive());
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 500);
    EXPECT_FALSE(window->cmdStop->isHidden());
    EXPECT_EQ(window->elaHead->Caption(), QStringLiteral("連線成功"));

    window->service.scan.settleTime = std::chrono::milliseconds(0);
    window->Timer1_Timer();
    EXPECT_NE(window->lblMode->text(), QStringLiteral("14:05:09")) << "minimised, as it opens: no clock drawn";
    window->showNormal();
    window->Timer1_Timer();
    EXPECT_EQ(window->lblMode->text(), QStringLiteral("14:05:09"));
    QStringList rows = logRows();
    EXPECT_TRUE(rows.contains(QStringLiteral("DoTheJob|POS1_轉檔作業=>POS20240501A00001.PRT"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("DoTheJob|轉檔作業完成")));
    EXPECT_EQ(window->fgSysLog->TextMatrix(1, 0), QStringLiteral("2024/03/05 14:05:09"));
    EXPECT_EQ(window->fgOrderH->TextMatrix(1, 6), QStringLiteral("外帶1號-1"));
    EXPECT_EQ(window->fgOrder->Rows(), 10);
    EXPECT_EQ(window->fgOrder->TextMatrix(6, 1), QStringLiteral("雞腿飯"));
    EXPECT_EQ(window->fgOrder->TextMatrix(6, 5), QStringLiteral("P*"));
    EXPECT_EQ(window->fgPRT->Rows(), 1);  // the work list of the last folder, POS4, which was empty
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI")), 3);

    window->showNormal();
    window->resize(960, 600);
    saveScreenshot(window.get(), QStringLiteral("ZAN_PF_service_log"));
    window->tabPage->setCurrTab(3);
    saveScreenshot(window.get(), QStringLiteral("ZAN_PF_last_order"));

    window->cmdStop->click();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(logRows().last(), QStringLiteral("ShutDown|*** Server ShutDown ***"));
    EXPECT_FALSE(window->cmdStart->isHidden());
}

TEST_P(WindowTest, StartTimerStartsTheServiceOnce)
{
    window->TimerStart_Timer();
    EXPECT_FALSE(window->TimerStart->isActive());
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("TimerStart_Timer")));
    EXPECT_EQ(logRows().filter(QStringLiteral("START|")).size(), 1);
}

// The retries themselves: Unattended_test.cpp.
TEST_P(WindowTest, FailedConnectStartsNoScanAndIsTriedAgain)
{
    setIni(QStringLiteral("DataSource"), path(QStringLiteral("no/such/folder/store.db")));
    window->cmdStart_Click();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->TimerStart->isActive());
    EXPECT_TRUE(window->TimerRetry->isActive());
    EXPECT_TRUE(logRows().filter(QStringLiteral("連線|主機連線失敗:")).size() == 1) << logRows().join(u'\n').toStdString();
    // The header says what the log says of the failed start.
    EXPECT_TRUE(logRows().contains(QStringLiteral("連線|") + window->elaHead->Caption())) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(window->elaHead->Caption().startsWith(QStringLiteral("主機連線失敗, 將自動重試連線")))
        << window->elaHead->Caption().toStdString();
}

// The header says what the log says of the store: while its file is away,
// the line the log wrote of the loss; once it is back, 連線成功 again.
TEST_P(WindowTest, TheHeaderSaysTheStoreIsLostWhileItIsAwayAndConnectedOnceItIsBack)
{
    window->service.store.firstPause = std::chrono::milliseconds(0);
    window->cmdStart->click();
    ASSERT_EQ(window->elaHead->Caption(), QStringLiteral("連線成功"));
    const QString store = platform::ConnectionText(database.connectionText).value(QStringLiteral("Database"));
    ASSERT_TRUE(QFile::rename(store, store + QStringLiteral(".away")));
    for (int tick = 0; tick < 2; ++tick) {
        window->Timer1_Timer();
        const QStringList lost = logRows().filter(QStringLiteral("連線|資料庫連線中斷, 稍後自動重新連線:"));
        ASSERT_EQ(lost.size(), 1) << logRows().join(u'\n').toStdString();
        EXPECT_EQ(window->elaHead->Caption(), lost.first().section(u'|', 1)) << "tick " << tick;
    }
    EXPECT_TRUE(window->elaHead->Caption().contains(QStringLiteral("找不到資料庫檔案:")));

    ASSERT_TRUE(QFile::rename(store + QStringLiteral(".away"), store));
    for (int tick = 0; tick < 4 && window->elaHead->Caption() != QStringLiteral("連線成功"); ++tick)
        window->Timer1_Timer();
    EXPECT_EQ(window->elaHead->Caption(), QStringLiteral("連線成功"));
    EXPECT_TRUE(logRows().contains(QStringLiteral("連線|資料庫重新連線成功"))) << logRows().join(u'\n').toStdString();
}

TEST_P(WindowTest, LogGridStartsAgainPastItsLimit)
{
    for (int i = 0; i < 999; ++i)
        window->WriteFGLog(QStringLiteral("t"), QString::number(i));
    window->WriteFGLog(QStringLiteral("t"), QStringLiteral("row 1000"));
    EXPECT_EQ(window->fgSysLog->Rows(), 1001);
    window->WriteFGLog(QStringLiteral("t"), QStringLiteral("row 1001"));
    EXPECT_EQ(window->fgSysLog->Rows(), 2);
    EXPECT_EQ(window->fgSysLog->TextMatrix(1, 2), QStringLiteral("row 1001"));
}

TEST_P(WindowTest, CloseAsksAndOnlyTheExitEndsTheProgram)
{
    window->show();
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages, false));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(endedWith, -1);
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages[0], QStringLiteral("!!! 請注意 !!!\r\n本程式結束後, 資料不會傳送到後台系統!\r\n確定要離開嗎?"));

    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    window->cmdExit->click();
    EXPECT_EQ(endedWith, 0);
    QString log = readText(QStringLiteral("ZAN_PF.LOG"));
    EXPECT_LT(log.indexOf(QStringLiteral("程式強制關閉")), log.indexOf(QStringLiteral("***Program End***")));
}

TEST_P(WindowTest, HiddenInTrayOnlyWhereTheDesktopHasOne)
{
    setIni(QStringLiteral("HideForm"), QStringLiteral("y"));
    window = std::make_unique<fmMain>();
    EXPECT_TRUE(window->hideInTray);
    EXPECT_EQ(window->trayIcon != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
    window->show();
    window->showMinimized();
    QCoreApplication::processEvents();
    if (!window->trayIcon) {
        EXPECT_TRUE(window->isVisible());  // no notification area: the window stays
    }
    // A click on the icon brings the window back at its normal size.
    window->hide();
    window->Frame1_MouseDown();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

INSTANTIATE_TEST_SUITE_P(SQLite, WindowTest, ::testing::Values(Engine::SQLite), engineName);

// What the call wrote to the standard error.
QByteArray stderrOf(const std::function<void()>& call)
{
    QTemporaryFile captured;
    if (!captured.open())
        return "no temporary file";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(captured.handle(), STDERR_FILENO);
    call();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    captured.seek(0);
    return captured.readAll();
}

// A start of ZAN_PF or Tolvix (their start routines share the lock) ends at
// once while another copy runs, says so in its log and touches nothing
// else; a lock file left by a copy that ended, one naming another machine,
// or garbage never stops it.
TEST(ProgramStart, ASecondCopyEndsWithALogLineAndALeftLockStopsNoStart)
{
    for (const QString& program : {QStringLiteral("ZAN_PF"), QStringLiteral("Tolvix")}) {
        SCOPED_TRACE(program.toStdString());
        QTemporaryDir folder;
        platform::Paths::setProgramFolder(folder.path());
        platform::Paths::setProgramName(program);
        {
            platform::SingleInstance running;
            ASSERT_TRUE(running.acquire());
            QString why;
            const QByteArray onStderr = stderrOf([&] {
                EXPECT_EQ(ServiceStart::takeLock(why), ServiceStart::Lock::AnotherCopyRuns);
            });
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{u'.' + program + QStringLiteral(".lock"), program + QStringLiteral(".LOG")}));
            QFile log(QDir(folder.path()).filePath(program + QStringLiteral(".LOG")));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QString line = platform::Cp950::decode(log.readAll());
            EXPECT_EQ(line.count(u'\n'), 1);
            EXPECT_TRUE(line.contains(program + QStringLiteral("已在執行中 (程序 %1)").arg(QCoreApplication::applicationPid())))
                << line.toStdString();
            EXPECT_EQ(QString::fromLocal8Bit(onStderr).trimmed(), line.mid(line.indexOf(program)).trimmed())
                << "the same line on stderr, without the log's time";
        }
        for (const QByteArray& left : {QByteArray("999999\n") + program.toUtf8() + '\n', QByteArray("1\nx\nother-pc\n"),
                                       QByteArray("\xff\x00garbage", 9)}) {
            QFile planted(QDir(folder.path()).filePath(u'.' + program + QStringLiteral(".lock")));
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate) && planted.write(left) == left.size());
            planted.close();
            QString why;
            EXPECT_EQ(ServiceStart::takeLock(why), ServiceStart::Lock::Taken) << left.toStdString();
            ServiceStart::releaseLock();
        }
        platform::Paths::setProgramFolder(QString());
        platform::Paths::setProgramName(QString());
    }
}

}  // namespace
}  // namespace testsupport
