// The service window on the offscreen platform: its set-up from Tolvix.INI,
// the start, the one-second tick and its cycles, the stop during a cycle,
// the log grid, the settings buttons and the rule dialog.
#include "CycleFixture.h"
#include "FormActions.h"

#include <Cp950.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <ProgramEnd.h>
#include <fmFileSetting.h>
#include <fmTolvix.h>
#include <basFTP.h>
#include <frmSure.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>

namespace {

using testsupport::control;
using testsupport::press;

// Fixture that owns the window under test and catches the program end. The tests call the timer
// slots themselves instead of waiting for real ticks, so a cycle runs inside the call and its
// results can be checked on the next line.
class ServiceWindow : public testsupport::UpdateServiceTest {
protected:
    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        // The handler only records the exit code, so the test goes on after an exit and can check
        // what the window did or left undone afterwards.
        platform::setEndProgramHandler([this](int code) { endedWith = code; });
    }
    void TearDown() override
    {
        // The window goes first, while the handler and the base fixture's set-up still stand. The
        // handler captures this fixture, so it is taken out before the fixture itself ends.
        window.reset();
        platform::setEndProgramHandler(nullptr);
        UpdateServiceTest::TearDown();
    }
    void writeIni(const QString& text) { writeBytes(QStringLiteral("Tolvix.INI"), platform::Cp950::encode(text)); }
    // Opens the window on whatever files the test has written so far. Tolvix.INI and
    // FileSetting.csv must therefore be in place before this call if the window is to start with
    // them.
    void open()
    {
        window = std::make_unique<fmTolvix>();
        // Replaces the cycle's waiting with nothing, so a cycle costs the test no idle time.
        window->cycle.pause = [](int) {};
        window->showNormal();
    }
    // The extra text lands at the end of the [PARAM] section, so it must be complete lines, each
    // with its own \r\n, such as "MinCheckTime=5\r\n".
    void openWithServer(const QString& extra = QString())
    {
        server();
        writeIni(QStringLiteral("[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\nBackupDir=") +
                 path(QStringLiteral("BACKUP")) + QStringLiteral("\r\n") + extra);
        makeFolder(QStringLiteral("BACKUP"));
        open();
    }
    // Returns the log as "type|message" strings, newest entry first. Row 0 is the heading, so
    // reading starts at row 1.
    QStringList logRows() const
    {
        QStringList rows;
        for (int row = 1; row < window->fgSysLog->Rows(); ++row)
            rows.append(window->fgSysLog->TextMatrix(row, 1) + u'|' + window->fgSysLog->TextMatrix(row, 2));
        return rows;
    }
    // Counts finished cycles by their closing log entry. The match is on the whole row, so a cycle
    // that stops before writing that entry is not counted.
    int cyclesRun() const { return logRows().count(QStringLiteral("資料傳送|***傳送/接收檔案完成***")); }

    std::unique_ptr<fmTolvix> window;
    // Stays -1 until the program end is requested; a normal exit sets it to 0.
    int endedWith = -1;
};

TEST_F(ServiceWindow, WithoutServerSettingsTheServiceDoesNotStart)
{
    open();
    // Newest first: the backup notice was logged before the two errors. Only the errors stand in
    // the way of a start; the backup folder is optional.
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("系統錯誤|未設定FTP主機登入帳號,程式無法正確運行"),
                                      QStringLiteral("系統錯誤|未設定FTP主機IP位址,程式無法正確運行"),
                                      QStringLiteral("參數設定|未設定上傳備份目錄,檔案上傳後,將刪除上傳檔案")}));
    EXPECT_EQ(window->fgSysLog->CellForeColor(1, 2), QColor(255, 0, 0));
    EXPECT_TRUE(window->TimerStart->isActive());
    EXPECT_EQ(window->TimerStart->interval(), 30000);
    EXPECT_EQ(window->txtCheckMinutes->text(), QStringLiteral("300"));

    // Stands in for the 30-second wait before the automatic start. The attempt uses up the timer
    // and leaves the start button showing. The host message is now on top, where the account
    // message was, so the refusal wrote a new entry.
    window->TimerStart_Timer();
    EXPECT_FALSE(window->TimerStart->isActive());
    EXPECT_TRUE(window->cmdStart->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(logRows().first(), QStringLiteral("系統錯誤|未設定FTP主機IP位址,程式無法正確運行"));
}

TEST_F(ServiceWindow, TheTickRunsACycleOnTheTickThatReachesTheInterval)
{
    openWithServer(QStringLiteral("MinCheckTime=5\r\n"));
    press(window->cmdStart);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(window->cmdStart->isVisibleTo(window.get()));
    EXPECT_FALSE(window->cmdSeconds->isEnabled());
    // The clock reads the same here as after the first cycle below, so the interval is measured by
    // counting ticks and not by comparing times.
    EXPECT_EQ(logRows().first(), QStringLiteral("START|服務已啟動...(2024/03/05 14:05:09)"));

    for (int tick = 1; tick <= 5; ++tick)
        window->Timer1_Timer();
    EXPECT_EQ(cyclesRun(), 0);
    window->Timer1_Timer();
    EXPECT_EQ(cyclesRun(), 1) << "the sixth tick runs the first cycle";
    EXPECT_EQ(window->txtLastCheckTime->text(), QStringLiteral("2024/03/05 14:05:09"));
    EXPECT_EQ(window->txtCheckTime->text(), QString());
    EXPECT_TRUE(window->Timer1->isActive());
    for (int tick = 1; tick <= 4; ++tick)
        window->Timer1_Timer();
    EXPECT_EQ(cyclesRun(), 1);
    window->Timer1_Timer();
    EXPECT_EQ(cyclesRun(), 2) << "then every fifth tick";

    // A very large interval is held at its longest, never wrapped into a short one.
    window->txtCheckMinutes->setText(QStringLiteral("99999999999999999999"));
    // The twenty-digit number does not fit a 64-bit integer. Had it become zero or a small
    // interval, a count of 40000 would be past it and a cycle would run. Instead the hundred ticks
    // only add up, from 40000 to 40100.
    window->tickCount = 40000;
    for (int tick = 0; tick < 100; ++tick)
        window->Timer1_Timer();
    EXPECT_EQ(cyclesRun(), 2);
    EXPECT_EQ(window->tickCount, 40100);
}

TEST_F(ServiceWindow, StopDuringACycleAsksAndTheCycleEndsWithTheTickOff)
{
    openWithServer(QStringLiteral("MinCheckTime=1\r\n"));
    press(window->cmdStart);
    QStringList boxes;
    // The answers are queued before the press and used in order, one for each box. A single press
    // of stop thus produces both boxes: the first answer continues the wait, the second ends the
    // service.
    windowActions.push_back(testsupport::answerConfirmBox(boxes, true));   // 繼續: asks again
    windowActions.push_back(testsupport::answerConfirmBox(boxes, false));  // 取消: stops
    bool pressed = false;
    window->cycle.pumpEvents = [&] {
        // The cycle may pump events many times. The flag limits the test to one press, so that no
        // further box opens without a queued answer.
        if (!pressed) {
            pressed = true;
            press(window->cmdStop);
        }
    };
    window->Timer1_Timer();
    // With an interval of 1 the first tick only counts and the second runs the cycle, as 5 gives
    // the sixth tick in the test above.
    window->Timer1_Timer();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("正在進行資料讀寫中")));
    EXPECT_EQ(cyclesRun(), 1) << "the interrupted cycle ran to its end";
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->busy);
    EXPECT_TRUE(window->cmdStart->isVisibleTo(window.get()));
    EXPECT_TRUE(logRows().contains(QStringLiteral("ShutDown|*** 暫停檔案傳送/接收服務 ***")));
}

TEST_F(ServiceWindow, TheLogKeepsTheNewestThousandEntries)
{
    open();
    window->cmdClear_Click();
    for (int entry = 1; entry <= 1001; ++entry)
        window->WriteFGLog(QStringLiteral("資料傳送"), QString::number(entry));
    // 1001 rows are the heading plus 1000 entries. Entry 1 has dropped off the bottom, which
    // leaves 1001 in row 1 and 2 in row 1000.
    EXPECT_EQ(window->fgSysLog->Rows(), 1001);
    EXPECT_EQ(window->fgSysLog->TextMatrix(1, 2), QStringLiteral("1001"));
    EXPECT_EQ(window->fgSysLog->TextMatrix(1000, 2), QStringLiteral("2"));
}

TEST_F(ServiceWindow, SettingsAreWrittenAtOnceAndThePasswordIsNeverShown)
{
    open();
    window->tabPage->setCurrTab(1);
    EXPECT_EQ(window->txtFTPPwd->echoMode(), QLineEdit::Password);
    // The blanks around the address must be gone in the file: it is saved as FTPHost=10.0.0.5.
    window->txtFTPHost->setText(QStringLiteral(" 10.0.0.5 "));
    window->txtFTPUser->setText(QStringLiteral("store01"));
    window->txtFTPPwd->setText(QStringLiteral("pa55"));
    press(window->cmdFTPSetting);
    press(window->chkHideInTray);
    press(window->chkPassiveMode);
    const QString ini = readText(QStringLiteral("Tolvix.INI"));
    EXPECT_TRUE(ini.contains(QStringLiteral("FTPHost=10.0.0.5\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("FTPPwd=pa55\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("HideForm=Y\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("PassiveMode=Y\r\n")));
    // The file holds the password, so neither the group nor others may have read or write
    // permission on it.
    EXPECT_EQ(QFile(path(QStringLiteral("Tolvix.INI"))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(activityLog().contains(QStringLiteral("pa55")));

    // The interval pad takes no "-".
    windowActions.push_back([](QWidget* pad) {
        testsupport::typeText(pad, QStringLiteral("-4-5"));
        EXPECT_EQ(control<QLineEdit>(pad, QStringLiteral("txtDisp"))->text(), QStringLiteral("45"));
        press(pad, QStringLiteral("cmdEnter"));
    });
    press(window->cmdSeconds);
    EXPECT_EQ(window->txtCheckMinutes->text(), QStringLiteral("45"));
    EXPECT_TRUE(readText(QStringLiteral("Tolvix.INI")).contains(QStringLiteral("MinCheckTime=45\r\n")));
}

TEST_F(ServiceWindow, TheRuleDialogAddsARuleAndRefusesDuplicates)
{
    open();
    window->tabPage->setCurrTab(1);
    const QString out = makeFolder(QStringLiteral("Out"));
    auto enterRule = [&](bool upload, const QString& source, const QString& target, const QString& pattern) {
        // The inner lambda copies the arguments because it runs later, when the dialog opens and
        // the call that built it has long returned.
        return [=](QWidget* dialog) {
            press(control<QRadioButton>(dialog, upload ? QStringLiteral("optPut") : QStringLiteral("optGet")));
            control<QLineEdit>(dialog, QStringLiteral("txtSource"))->setText(source);
            control<QLineEdit>(dialog, QStringLiteral("txtTarget"))->setText(target);
            control<QLineEdit>(dialog, QStringLiteral("txtFilePattern"))->setText(pattern);
            if (upload && !pattern.isEmpty())
                testsupport::saveScreenshot(dialog, QStringLiteral("tolvix-rule-dialog"));
            press(dialog, QStringLiteral("cmdOK"));
        };
    };
    windowActions.push_back(enterRule(true, out, QStringLiteral(" in/daily "), QStringLiteral("sale")));
    press(window->cmdFileSetting);
    ASSERT_EQ(window->rules().size(), 1);
    // The server folder is trimmed and put in upper case, " in/daily " becoming IN/DAILY, and the
    // pattern likewise becomes SALE. The local folder keeps its mixed-case name, Out, since case
    // can matter in local paths.
    EXPECT_EQ(window->rules()[0].cells(),
              (QStringList{QStringLiteral("上傳"), out, QStringLiteral("IN/DAILY"), QStringLiteral("SALE")}));
    EXPECT_EQ(readBytes(QStringLiteral("FileSetting.csv")),
              platform::Cp950::encode(QStringLiteral("上傳,%1,IN/DAILY,SALE\r\n").arg(out)));

    QStringList boxes;
    // Differs from the first rule in letter case and in having no pattern, yet counts as a
    // duplicate: direction and the two folders decide, not the pattern.
    windowActions.push_back(enterRule(true, out, QStringLiteral("in/daily"), QString()));
    windowActions.push_back(testsupport::answerConfirmBox(boxes));
    press(window->cmdFileSetting);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("重複的設定")});
    EXPECT_EQ(window->rules().size(), 1);

    // A local folder that does not exist cannot leave the dialog.
    windowActions.push_back([&](QWidget* dialog) {
        // For a download the source is the server folder and the target the local one, so the
        // target is what gets checked. The message box opens inside this action, during the press
        // of OK, and takes the next queued answer. The dialog then stays open and has to be
        // cancelled.
        enterRule(false, QStringLiteral("hq"), path(QStringLiteral("missing")), QString())(dialog);
        EXPECT_TRUE(dialog->isVisible());
        press(dialog, QStringLiteral("cmdCancel"));
    });
    windowActions.push_back(testsupport::answerConfirmBox(boxes));
    press(window->cmdFileSetting);
    // The list still holds the duplicate message from before at index 0, so this message is at
    // index 1.
    EXPECT_EQ(boxes.value(1), QStringLiteral("所指定的目錄不存在"));
    EXPECT_EQ(window->rules().size(), 1);

    // Deleting with the heading row current changes nothing; with a rule row, removes it.
    window->fgFileSetting->setRow(0);
    press(window->cmdDelSetting);
    EXPECT_EQ(window->rules().size(), 1);
    window->fgFileSetting->setRow(1);
    press(window->cmdDelSetting);
    EXPECT_TRUE(window->rules().isEmpty());
    EXPECT_EQ(readBytes(QStringLiteral("FileSetting.csv")), QByteArray());
}

TEST_F(ServiceWindow, ExitEndsAtOnceAlsoDuringACycle)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    writeBytes(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(out)));
    openWithServer(QStringLiteral("MinCheckTime=1\r\n"));
    press(window->cmdStart);
    // Presses exit from within the running cycle. Because the handler returns here instead of
    // ending the process, the cycle must stop by itself for the checks below to hold.
    window->cycle.pumpEvents = [&] { press(window->cmdExit); };
    window->Timer1_Timer();
    window->Timer1_Timer();
    EXPECT_EQ(endedWith, 0);
    // An uploaded file would have left this folder for the backup, so finding it with its content
    // shows that it was not sent.
    EXPECT_EQ(readBytes(QStringLiteral("OUT/a.txt")), QByteArray("order")) << "nothing was uploaded after the exit";
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(activityLog().contains(QStringLiteral("***程式結束***")));
}

// While a file trickles in, the window still answers: its exit, pressed a
// second into the transfer, ends the program, and the transfer with it,
// within seconds; nothing of the file stays.
TEST_F(ServiceWindow, TheWindowAnswersWhileAFileComesAndItsExitEndsTheTransfer)
{
    // At 64 bytes a second the 4096-byte file needs about 64 seconds. Finishing below the 5-second
    // limit is therefore possible only if the transfer is broken off.
    testsupport::FtpServer trickling(testsupport::FtpServer::BothModes, {.downloadBytesPerSecond = 64});
    ASSERT_TRUE(trickling.isRunning());
    QDir(trickling.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(trickling.writeRawName("MENU/menu.csv", QByteArray(4096, 'M')));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    writeBytes(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("接收,MENU,%1,\r\n").arg(in)));
    openWithServer(QStringLiteral("MinCheckTime=1\r\n"));
    // Points the connection at the slow server instead of the fixture's own, which openWithServer
    // has just started. It has to happen before the ticks that run the cycle.
    basFTP::gConnection.controlPort = trickling.port();
    press(window->cmdStart);
    // The tick below does not return until the cycle is over, so this timer can fire in time only
    // if events are handled during the transfer.
    QTimer::singleShot(1000, window.get(), [&] { press(window->cmdExit); });

    QElapsedTimer clock;
    clock.start();
    window->Timer1_Timer();
    window->Timer1_Timer();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(endedWith, 0);
    // Hidden files are listed too, so a partial download under a dotted name would also fail the
    // check.
    EXPECT_TRUE(QDir(in).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(activityLog().contains(QStringLiteral("***程式結束***")));
}

// Checks nothing itself; it saves pictures of the log page and the settings page. Server settings
// are given so that the log shows no set-up errors, and one sample upload entry is added.
TEST_F(ServiceWindow, Screenshots)
{
    openWithServer();
    window->WriteFGLog(QStringLiteral("資料傳送"), QStringLiteral("成功上傳,檔名:/store/OUT/a.txt=>IN"));
    window->showNormal();
    window->resize(900, 600);
    testsupport::saveScreenshot(window.get(), QStringLiteral("tolvix-service-window"));
    window->tabPage->setCurrTab(1);
    testsupport::saveScreenshot(window.get(), QStringLiteral("tolvix-settings-page"));
}

}  // namespace
