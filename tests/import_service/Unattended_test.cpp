// ZAN_PF runs with nobody at its window: the boxes of its service steps
// (the start, the tick, the import) go to the log and to notices that close
// themselves, while the questions of its own buttons stay modal and are
// never rewritten or answered by a service box; a start never runs inside
// another; an unreachable store is tried again with a back-off; the log grid
// keeps its newest row in view.
#include <FormActions.h>
#include "WindowFixture.h"

#include <Clock.h>
#include <ConfirmBox.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <ProgramEnd.h>
#include <Prompts.h>
#include <UnattendedNotice.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmMain.h>
#include <frmSure.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace testsupport {
namespace {

const QString kFile = QStringLiteral("POS20240501A00001.PRT");
const QStringList kOrder = {QStringLiteral("外帶"), QStringLiteral("雞腿飯")};

// The notices open now (their texts).
QStringList openNotices()
{
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(platform::UnattendedNotice::kObjectName) && widget->isVisible())
            texts.append(static_cast<QMessageBox*>(widget)->text());
    return texts;
}

// As ZAN_PF's main does it; and nobody answers a box: asking one modally
// fails the test.
void runAsTheService()
{
    import_service::runUnattended();
    platform::setMessageHandler([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "a box waited for a person: " << request.prompt.toStdString();
        return int(platform::vbOK);
    });
}

class UnattendedServiceTest : public ImportServiceTest {
protected:
    void SetUp() override
    {
        ImportServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        runAsTheService();
        platform::setModalHandler([](QWidget* window) {
            ADD_FAILURE() << "a window waited for a person: " << window->objectName().toStdString();
        });
    }
    QString activityLog() const { return readText(QStringLiteral("ZAN_PF.LOG")); }
};

TEST_P(UnattendedServiceTest, FreshStoreImportsItsFirstFileAtOnceWithTheDateWarningLogged)
{
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM xxPARAM WHERE ParamID = 'OPDATE'")), 0);
    drop(1, kFile, kOrder);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(service.StartService(), import_service::ImportService::StartOutcome::Running);
    ASSERT_TRUE(scanTwice());
    // Nothing waits for a person to close the date warning; the bound leaves
    // room for a busy machine's start on either engine.
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 1);
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{kFile});
    const QString warning = QStringLiteral("營業日期設定錯誤\r\n重設為: 2024/03/05");
    EXPECT_TRUE(activityLog().contains(QStringLiteral("訊息視窗:營業日期設定錯誤 重設為: 2024/03/05"))) << activityLog().toStdString();
    EXPECT_TRUE(openNotices().contains(warning));
}

// Each box a service step raises: the step goes on, the text is logged where
// it belongs, a notice shows it, and nothing waits.
TEST_P(UnattendedServiceTest, BoxesOfTheServiceStepsDoNotHoldThem)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        QString notice;
        QString logFile;   // where the text is found
        QString logText;
    };
    const Case cases[] = {
        {"numbering failure",
         [] { basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO")); },
         QStringLiteral("資料庫存取錯誤, 請重新啟動程式或重開機"), QStringLiteral("ZAN_PF.LOG"),
         QStringLiteral("訊息視窗:資料庫存取錯誤, 請重新啟動程式或重開機")},
        {"unreadable beverage list",
         [this] {
             QDir(folder.path()).mkdir(QStringLiteral("ItemB.txt"));  // a folder where the list should be
             platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 6, 0)));
         },
         QString(), QStringLiteral("ZAN_PF.ERR"), QStringLiteral("處理程序: (Load_ItemB)")},
    };
    start();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        const QString name = QStringLiteral("POS20240501B0000%1.PRT").arg(++number);
        drop(1, name, kOrder);
        ASSERT_TRUE(scanTwice());
        EXPECT_FALSE(entries(posFolder(1)).contains(name)) << "the tick went through the folder";
        EXPECT_TRUE(readText(c.logFile).contains(c.logText)) << readText(c.logFile).toStdString();
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(openNotices().contains(c.notice)) << openNotices().join(u'\n').toStdString();
        }
    }
    // An error box's entry is in the error log; the activity log gets no copy.
    EXPECT_FALSE(activityLog().contains(QStringLiteral("Load_ItemB")));
    EXPECT_FALSE(openNotices().filter(QStringLiteral("Load_ItemB")).isEmpty());
}

TEST_P(UnattendedServiceTest, TheSameBoxAgainKeepsOneNotice)
{
    start();
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    for (int file = 0; file < 3; ++file)
        drop(1, QStringLiteral("POS20240501A0000%1.PRT").arg(file), kOrder);
    ASSERT_TRUE(scanTwice());  // each file tried once, each raising the box
    EXPECT_EQ(openNotices().count(QStringLiteral("資料庫存取錯誤, 請重新啟動程式或重開機")), 1);
    EXPECT_EQ(activityLog().count(QStringLiteral("訊息視窗:資料庫存取錯誤")), 3) << "every box is logged";
}

INSTANTIATE_TEST_SUITE_P(Engines, UnattendedServiceTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

// The service window as ZAN_PF runs it.
class UnattendedWindowTest : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window->service.scan.settleTime = std::chrono::milliseconds(0);
        window->service.beverageListWait = [] {};
    }
};

// frmSure is one window: while it holds the person's exit question, a tick
// that raises a box neither rewrites the question nor answers it.
TEST_P(UnattendedWindowTest, ServiceBoxLeavesTheOpenExitQuestionAlone)
{
    runAsTheService();
    window->cmdStart_Click();
    ASSERT_TRUE(window->Timer1->isActive());
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    drop(1, kFile, kOrder);

    const QString question = QStringLiteral("!!! 請注意 !!!\r\n本程式結束後, 資料不會傳送到後台系統!\r\n確定要離開嗎?");
    bool tickDone = false;
    windowActions.push_back([&](QWidget* shown) {
        auto* box = qobject_cast<ConfirmBox*>(shown);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->elaMsg->Caption(), question);
        // Timer1 fires inside the question's modal loop (twice: a file is
        // taken at its second scan).
        window->Timer1_Timer();
        window->Timer1_Timer();
        tickDone = !entries(posFolder(1)).contains(kFile);
        EXPECT_EQ(box->elaMsg->Caption(), question);
        EXPECT_EQ(box->cmdOK->text(), QStringLiteral("確定"));
        EXPECT_FALSE(box->cmdCancel->isHidden());
        EXPECT_TRUE(box->isVisible()) << "the tick answered the person's question";
        press(box, QStringLiteral("cmdCancel"));
    });
    window->cmdExit_Click();
    EXPECT_TRUE(tickDone);
    EXPECT_EQ(endedWith, -1) << "the person said no";
    EXPECT_TRUE(shownWindows == QStringList{QStringLiteral("frmSure")}) << shownWindows.join(u',').toStdString();
    EXPECT_TRUE(openNotices().contains(QStringLiteral("資料庫存取錯誤, 請重新啟動程式或重開機")));
}

// The person's own question stays modal even when the click comes while a
// service step lets events run.
TEST_P(UnattendedWindowTest, ExitAskedInsideAStepStillAsksThePerson)
{
    runAsTheService();
    platform::UnattendedScope step;
    platform::setModalHandler([this](QWidget* shown) {
        shownWindows.append(shown->objectName());
        press(shown, QStringLiteral("cmdCancel"));
    });
    window->cmdExit_Click();
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("frmSure")});
    EXPECT_EQ(endedWith, -1);
}

// A box inside a start (here the person's box of the business date, with
// the service attended) lets timers fire: the 50-second timer must not
// start the service a second time inside the first start.
TEST_P(UnattendedWindowTest, StartNeverRunsInsideAnotherStart)
{
    bool timerActiveInBox = true;
    platform::setMessageHandler([&](const platform::MessageRequest& request) {
        shownMessages.append(request.prompt);
        timerActiveInBox = window->TimerStart->isActive();
        window->TimerStart_Timer();  // a timeout already queued when the box came up
        return int(platform::vbOK);
    });
    window->cmdStart_Click();
    EXPECT_TRUE(shownMessages.filter(QStringLiteral("營業日期設定錯誤")).size() == 1) << shownMessages.join(u'\n').toStdString();
    EXPECT_FALSE(timerActiveInBox);
    EXPECT_EQ(logRows().filter(QStringLiteral("START|")).size(), 1) << logRows().join(u'\n').toStdString();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(window->TimerStart->isActive());
}

TEST_P(UnattendedWindowTest, UnreachableStoreIsTriedAgainWithABackOffUntilStop)
{
    runAsTheService();
    const QString goodSource = basBase::ReadINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"),
                                                QStringLiteral("DataSource"));
    setIni(QStringLiteral("DataSource"), path(QStringLiteral("no/such/folder/store.db")));
    window->cmdStart_Click();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->cmdStop->isHidden()) << "stop stays at hand while the start is retried";
    QList<int> waits;
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_TRUE(window->TimerRetry->isActive());
        waits.append(window->TimerRetry->interval());
        window->TimerRetry_Timer();
    }
    // Never longer than 10 s: a store that comes back is found within seconds.
    EXPECT_EQ(waits, (QList<int>{5000, 10000, 10000, 10000, 10000, 10000}));
    // Logged once, not at every retry.
    EXPECT_EQ(logRows().filter(QStringLiteral("主機連線失敗:")).size(), 1) << logRows().join(u'\n').toStdString();
    EXPECT_EQ(readText(QStringLiteral("ZAN_PF.LOG")).count(QStringLiteral("主機連線失敗, 將自動重試連線")), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG"))
                    .contains(QStringLiteral("主機連線失敗, 將自動重試連線:找不到資料庫檔案:") +
                              path(QStringLiteral("no/such/folder/store.db"))))
        << readText(QStringLiteral("ZAN_PF.LOG")).toStdString();

    // The store comes back: the next try starts the scan.
    setIni(QStringLiteral("DataSource"), goodSource);
    window->TimerRetry_Timer();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(window->TimerRetry->isActive());
    EXPECT_TRUE(logRows().last().startsWith(QStringLiteral("START|"))) << logRows().join(u'\n').toStdString();

    // Lost again after a stop and a start; the stop ends the retries, and
    // the next failure is logged again and waits 5 seconds once more.
    window->cmdStop_Click();
    setIni(QStringLiteral("DataSource"), path(QStringLiteral("no/such/folder/store.db")));
    window->cmdStart_Click();
    EXPECT_EQ(window->TimerRetry->interval(), 5000);
    EXPECT_EQ(logRows().filter(QStringLiteral("主機連線失敗:")).size(), 2);
    window->cmdStop_Click();
    EXPECT_FALSE(window->TimerRetry->isActive());
    EXPECT_FALSE(window->cmdStart->isHidden());
}

TEST_P(UnattendedWindowTest, LogGridKeepsItsNewestRowInView)
{
    window->showNormal();
    window->resize(900, 600);
    QCoreApplication::processEvents();
    for (int row = 1; row <= 200; ++row)
        window->WriteFGLog(QStringLiteral("t"), QStringLiteral("row %1").arg(row));
    QCoreApplication::processEvents();
    platform::FlexGrid* grid = window->fgSysLog;
    const QRect last = grid->visualRect(grid->model()->index(grid->Rows() - 1, 2));
    EXPECT_GT(grid->TopRow(), 1);
    EXPECT_TRUE(grid->viewport()->rect().contains(last)) << "last row at " << last.y() << ", view height "
                                                         << grid->viewport()->height();
}

INSTANTIATE_TEST_SUITE_P(SQLite, UnattendedWindowTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
