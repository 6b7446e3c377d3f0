// The kitchen display's start: the five program-wide settings and their
// defaults, the first start without ZAN.INI (the settings window before the
// order screen), one copy per program folder (also while an ended copy
// still uploads its day-end), and the day-end files still waiting sent
// while the order screen runs.
#include <TestSupport.h>

#include <Cp950.h>
#include <DayEndFile.h>
#include <FormActions.h>
#include <FtpServer.h>
#include <Paths.h>
#include <SingleInstance.h>
#include <basBase.h>
#include <basFTP.h>
#include <bmMain.h>
#include <fmKC03.h>
#include "kitchen_display/SureBoxWithOption.h"

#include <DayEndUpload.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <thread>

namespace testsupport {
namespace {

class ZanStartTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
    }
    void TearDown() override
    {
        ZAN::bmMain::Finish();
        basFTP::gConnection = basFTP::Connection();
        ZAN::bmMain::AdminPWD = QStringLiteral("7305");
        ZAN::bmMain::DayEndPWD = QStringLiteral("7305");
        ProgramFolderTest::TearDown();
    }

    // ZAN's settings, and Tolvix's that name the server as head office,
    // with its upload folder.
    bool useHeadOffice(const FtpServer& server)
    {
        basFTP::gConnection.controlPort = server.port();
        writeBytes(QStringLiteral("ZAN.INI"), "[PARAM]\r\nRefershTime=7\r\n");
        writeBytes(QStringLiteral("Tolvix.ini"), "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n");
        return server.isRunning() && QDir(server.root()).mkdir(QStringLiteral("upload"));
    }
};

TEST_F(ZanStartTest, StartSettingsTakeTheirDefaultsForEmptyOrUnusableTexts)
{
    struct Case {
        const char* refresh;
        double refreshSeconds;
        const char* alert;
        double alertMinutes;
        const char* left;
        const char* leftRead;
        const char* password;  // as written into the file
        const char* passwordRead;
    };
    // A value written by hand below the window's limit of 5 is used as it is;
    // a negative one refreshes at every tick.
    const Case cases[] = {
        {"0", 10, "", 0, "", "", "", "7305"},
        {"", 10, "15", 15, "15000", "15000", "\" 4321 \"", "4321"},
        {"abc", 10, "-1", -1, "1e3x", "1E3X", "\"   \"", "7305"},
        {"3", 3, "2.5", 2.5, "abc", "ABC", "0000", "0000"},
        {"-5", -5, "x", 0, "", "", "\"\t12\"", "\t12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refresh);
        const QByteArray ini = QByteArray("[PARAM]\r\nRefershTime=") + c.refresh + "\r\nAlertTime=" + c.alert +
                               "\r\nStartPosLeft=" + c.left + "\r\nAdminPWD=" + c.password + "\r\nDayEndPWD=" +
                               c.password + "\r\n";
        writeBytes(QStringLiteral("ZAN.INI"), ini);
        ZAN::bmMain::ReadStartSettings();
        EXPECT_EQ(ZAN::bmMain::RefershTime, c.refreshSeconds);
        EXPECT_EQ(ZAN::bmMain::AlertTime, c.alertMinutes);
        EXPECT_EQ(ZAN::bmMain::StartPosLeft, QString::fromLatin1(c.leftRead));
        EXPECT_EQ(ZAN::bmMain::AdminPWD, QString::fromLatin1(c.passwordRead));
        EXPECT_EQ(ZAN::bmMain::DayEndPWD, QString::fromLatin1(c.passwordRead));
    }
}

TEST_F(ZanStartTest, FirstStartCreatesTheSettingsBeforeTheOrderScreenAndTheNextDoesNot)
{
    ASSERT_FALSE(QFile::exists(path(QStringLiteral("ZAN.INI"))));
    QStringList boxMessages;
    bool screenShownDuringSettings = true;
    bool iniExistsDuringSettings = false;
    windowActions.push_back(answerConfirmBox(boxMessages));
    windowActions.push_back([&](QWidget* window) {
        screenShownDuringSettings = fmKC03::instance().isVisible();
        iniExistsDuringSettings = QFile::exists(path(QStringLiteral("ZAN.INI")));
        press(window, QStringLiteral("cmdCancel"));
    });
    ASSERT_TRUE(ZAN::bmMain::Main());
    EXPECT_EQ(shownWindows, (QStringList{QStringLiteral("frmSure"), QStringLiteral("fmSetting")}));
    EXPECT_EQ(boxMessages, QStringList{QStringLiteral("找不到系統設定檔:") + path(QStringLiteral("ZAN.INI")) +
                                       QStringLiteral("\r\n系統重新產生")});
    EXPECT_FALSE(screenShownDuringSettings) << "the settings window comes before the order screen";
    EXPECT_TRUE(iniExistsDuringSettings);
    EXPECT_TRUE(fmKC03::instance().isVisible());
    EXPECT_EQ(basBase::gIniFile, path(QStringLiteral("ZAN.INI")));
    EXPECT_EQ(basBase::gLogFile, path(QStringLiteral("ZAN.LOG")));
    EXPECT_EQ(QDir::currentPath(), folder.path()) << "alert.wav is found in the program folder";
    // Still empty after the window: the defaults.
    EXPECT_EQ(ZAN::bmMain::RefershTime, 10);
    EXPECT_EQ(ZAN::bmMain::AdminPWD, QStringLiteral("7305"));

    ZAN::bmMain::Finish();
    shownWindows.clear();
    basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("StartPosLeft"),
                      QStringLiteral("1500"));
    ASSERT_TRUE(ZAN::bmMain::Main());
    EXPECT_EQ(shownWindows, QStringList()) << "the file exists: no settings window";
    EXPECT_TRUE(fmKC03::instance().isVisible());
    EXPECT_EQ(ZAN::bmMain::StartPosLeft, QStringLiteral("1500"));
    EXPECT_TRUE(fmKC03::instance().isMaximized()) << "the order screen fills its monitor";
    EXPECT_EQ(fmKC03::instance().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
}

// A day-end file an earlier upload could not send goes at the start, off the
// window's thread: over a slow link to head office the order screen's
// timer ticks on while the file travels.
TEST_F(ZanStartTest, AWaitingDayEndFileTravelsWhileTheOrderScreenTicks)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 32});
    ASSERT_TRUE(useHeadOffice(server));
    const QString name = QStringLiteral("ZANLOG240304_A01.txt");
    const QByteArray waiting = platform::Cp950::encode(
        ZAN::DayEndFile::Heading() +
        QStringLiteral("\r\n內用1號,內用1號-1,1,牛肉麵,2024/03/04 12:00:00,2024/03/04 ,,01\r\n"
                       "內用2號,內用2號-1,1,炒飯,2024/03/04 12:05:00,2024/03/04 ,,01\r\n"));
    writeBytes(name, waiting);

    ASSERT_TRUE(ZAN::bmMain::Main());
    const fmKC03& screen = fmKC03::instance();
    int ticksWhileTravelling = 0;
    QObject::connect(screen.Timer1, &QTimer::timeout, screen.Timer1, [&] {
        if (QFile::exists(path(name)))
            ++ticksWhileTravelling;
    });
    ASSERT_TRUE(runEventsUntil(
        [&] { return readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結檔補傳OK:") + name); }, 60000))
        << server.log().toStdString();
    EXPECT_GE(ticksWhileTravelling, 2);
    QFile sent(server.path(QStringLiteral("upload/") + name));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), waiting);
    EXPECT_FALSE(QFile::exists(path(name)));
}

// The child is a second start of the program in the same folder.
const bool secondStartRegistered = registerChildRoutine(QStringLiteral("zanSecondStart"), [](const QStringList& args) {
    platform::Paths::setProgramFolder(args.value(0));
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    return ZAN::bmMain::Main() ? 1 : 0;
});

// A second start ends at once, says so in the log, and leaves the first as it was.
TEST_F(ZanStartTest, ASecondStartEndsAtOnceAndLeavesTheFirstAsItWas)
{
    writeBytes(QStringLiteral("ZAN.INI"), "[PARAM]\r\nRefershTime=7\r\n");
    ASSERT_TRUE(ZAN::bmMain::Main());
    basBase::WriteLog(QStringLiteral("first copy runs"));
    const QByteArray iniBefore = readBytes(QStringLiteral("ZAN.INI"));
    const QByteArray logBefore = readBytes(QStringLiteral("ZAN.LOG"));

    EXPECT_EQ(runChild(QStringLiteral("zanSecondStart"), {folder.path()}), 0) << "the second copy must end";
    EXPECT_EQ(readBytes(QStringLiteral("ZAN.INI")), iniBefore);
    const QByteArray logAfter = readBytes(QStringLiteral("ZAN.LOG"));
    ASSERT_TRUE(logAfter.startsWith(logBefore));
    const QString said = platform::Cp950::decode(logAfter.mid(logBefore.size()));
    EXPECT_EQ(said.count(u'\n'), 1) << "one line of the second start";
    EXPECT_TRUE(said.contains(QStringLiteral("ZAN已在執行中 (程序 %1), 本次啟動結束").arg(QCoreApplication::applicationPid())))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.ERR"))));
    EXPECT_TRUE(fmKC03::instance().isVisible());
    EXPECT_EQ(ZAN::bmMain::RefershTime, 7);

    // Once the first has ended, its lock is free for the next start.
    ZAN::bmMain::Finish();
    platform::SingleInstance next;
    EXPECT_TRUE(next.acquire());
}

// The child is a start of the program in the same folder, with the test's
// FTP server, that ends once its start's round of waiting day-end files has.
const bool startDuringUploadRegistered =
    registerChildRoutine(QStringLiteral("zanStartDuringUpload"), [](const QStringList& args) {
        platform::Paths::setProgramFolder(args.value(0));
        platform::Paths::setProgramName(QStringLiteral("ZAN"));
        basFTP::gConnection.controlPort = args.value(1).toInt();
        if (!ZAN::bmMain::Main())
            return 0;
        runEventsUntil([] { return false; }, 200);  // the round begins once the screen is up
        ZAN::bmMain::Finish();
        return 1;
    });

// After 結束 the program waits for its day-end upload without its lock: a
// start in that time runs. Its round of waiting files waits for the upload
// under way, finds that file sent, and sends only the other one: each file
// reaches head office once.
TEST_F(ZanStartTest, AStartWhileTheEndedCopyStillUploadsRunsAndEachFileTravelsOnce)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 32});
    ASSERT_TRUE(useHeadOffice(server));
    ASSERT_TRUE(ZAN::bmMain::Main());
    runEventsUntil([] { return false; }, 200);  // the start's round: nothing waits yet

    // Today's export travels for some 12 s, long enough for the second
    // start to find it on its way; the earlier one is short.
    auto export_ = [](const char* day, int rows) {
        QString text = ZAN::DayEndFile::Heading() + QStringLiteral("\r\n");
        for (int row = 1; row <= rows; ++row)
            text += QStringLiteral("內用%1號,內用%1號-1,1,牛肉麵,2024/03/%2 12:00:00,2024/03/%2 ,,01\r\n")
                        .arg(row)
                        .arg(QString::fromLatin1(day));
        return platform::Cp950::encode(text);
    };
    const QString today = QStringLiteral("ZANLOG240305_A01.txt"), earlier = QStringLiteral("ZANLOG240304_A01.txt");
    const QByteArray todays = export_("05", 6), earliers = export_("04", 1);
    writeBytes(today, todays);
    writeBytes(earlier, earliers);
    QObject boxes;
    ZAN::DayEndUpload::SendWithBoxes(path(today), &boxes, {});
    ASSERT_TRUE(waitFor([&] { return !server.temporariesOf(QStringLiteral("upload"), today).isEmpty(); }, 20000))
        << "the day-end's upload is under way";

    std::atomic<int> secondStart{-2};
    std::thread second([&] {
        if (waitFor([&] { return platform::SingleInstance::runningCopy() == 0; }, 30000))
            secondStart = runChild(QStringLiteral("zanStartDuringUpload"), {folder.path(), QString::number(server.port())});
    });
    ZAN::bmMain::Finish();  // 結束: the lock goes, the upload is waited for
    second.join();

    EXPECT_EQ(secondStart.load(), 1) << "the second start ran";
    for (const QString& name : {today, earlier}) {
        QFile sent(server.path(QStringLiteral("upload/") + name));
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(sent.readAll(), name == today ? todays : earliers);
        EXPECT_EQ(server.log().count("<- STOR ." + name.toLatin1()), 1) << server.log().toStdString();
        EXPECT_FALSE(QFile::exists(path(name)));
    }
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_FALSE(log.contains(QStringLiteral("已在執行中"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("日結檔已由另一個ZAN傳送:") + today), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("日結檔補傳OK:") + earlier), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("日結檔補傳OK:") + today)) << log.toStdString();
}

}  // namespace
}  // namespace testsupport
