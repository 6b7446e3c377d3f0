// The real ZAN_PF, copied into a program folder of its own, ended by the
// system's stop: SIGTERM (a shutdown, a service manager), SIGINT (Ctrl+C) and
// SIGHUP (its terminal closed) end it as its exit button does, without asking, within a moment, with its
// end lines in the activity log and its single-instance lock let go. A start
// that fails ends at once with a non-zero status and says why.
#include <TestSupport.h>

#include <Cp950.h>
#include <IniFile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace testsupport {
namespace {

class ProgramSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("ZAN_PF"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_PF_PROGRAM), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // An install's settings: a POS folder to import from (the service's
        // start, and the store it opens, are 50 seconds ahead).
        platform::IniFile::write(iniFile(), QStringLiteral("PARAM"), QStringLiteral("KPFileDir1"),
                                 folder.filePath(QStringLiteral("POS1")));
    }

    QString iniFile() const { return folder.filePath(QStringLiteral("ZAN.INI")); }

    QString lockFile() const { return folder.filePath(QStringLiteral(".ZAN_PF.lock")); }
    QString activityLog() const
    {
        QFile file(folder.filePath(QStringLiteral("ZAN_PF.LOG")));
        return file.open(QIODevice::ReadOnly) ? platform::Cp950::decode(file.readAll()) : QString();
    }

    // The program's environment: the offscreen display, or none at all (a
    // start at boot), and the folder's own settings store.
    QProcessEnvironment programEnvironment(bool display = true) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(named));
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), folder.filePath(QStringLiteral("settings.ini")));
        return environment;
    }

    // Starts the program and waits (with a bound) until its lock file names
    // it: by then it holds the lock and hears the system's stop, and a
    // second start reads its process id there. Without a display (a start
    // at boot) it runs offscreen by itself. Started as nohup starts it, the
    // hang-up is ignored from its start.
    void startProgram(QProcess& process, bool display = true, bool hangUpIgnored = false)
    {
        process.setProcessEnvironment(programEnvironment(display));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        startWithDefaultSignals(process);
        if (hangUpIgnored)
            process.setChildProcessModifier([] {
                ::signal(SIGIO, SIG_DFL);
                ::signal(SIGHUP, SIG_IGN);
            });
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
        const bool named = waitFor(
            [&] { return lockHolder(lockFile()) == process.processId() || process.state() != QProcess::Running; },
            60000);
        ASSERT_TRUE(named && lockHolder(lockFile()) == process.processId()) << "the program never took its lock";
    }

    // Sends the signal; the program must end by itself, without sitting out
    // a wait of its own: the service's start (50 s after the window opens)
    // is still ahead. The bound leaves a busy machine its seconds.
    void endWith(QProcess& process, int signal)
    {
        QElapsedTimer ending;
        ending.start();
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        const bool ended = process.waitForFinished(30000);
        if (!ended)
            process.kill();
        ASSERT_TRUE(ended) << "the program did not end";
        EXPECT_LT(ending.elapsed(), 10000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Starts the program for a start that must fail: it ends by itself
    // (within a bound a busy machine keeps), with a non-zero status.
    void startThatFails(QProcess& process, bool display = true)
    {
        process.setProcessEnvironment(programEnvironment(display));
        process.start(program, QStringList());
        const bool ended = process.waitForFinished(30000);
        if (!ended)
            process.kill();
        ASSERT_TRUE(ended) << "the start did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
    }

    QTemporaryDir folder;
    QString program;
};

TEST_F(ProgramSignalsTest, SystemStopEndsTheProgramAsItsExitDoes)
{
    struct Case {
        int signal;
        const char* name;
        bool display;
    };
    // The second start finds the lock of the first let go.
    for (Case c : {Case{SIGTERM, "SIGTERM", true}, Case{SIGINT, "SIGINT", true}, Case{SIGHUP, "SIGHUP", true},
                   Case{SIGTERM, "SIGTERM", false}}) {
        SCOPED_TRACE(c.display ? c.name : "no display");
        QFile::remove(folder.filePath(QStringLiteral("ZAN_PF.LOG")));
        QProcess process;
        ASSERT_NO_FATAL_FAILURE(startProgram(process, c.display));
        // A print file opened while the service held its lease for an
        // instant: the lease break's signal ends nothing.
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGIO), 0);
        ASSERT_NO_FATAL_FAILURE(endWith(process, c.signal));
        const QString log = activityLog();
        const qsizetype heard = log.indexOf(QStringLiteral("收到系統結束訊號:") + QLatin1String(c.name));
        const qsizetype closing = log.indexOf(QStringLiteral("程式強制關閉"));
        const qsizetype end = log.indexOf(QStringLiteral("***Program End***"));
        EXPECT_GE(heard, 0) << log.toStdString();
        EXPECT_LT(heard, closing);
        EXPECT_LT(closing, end);
        EXPECT_FALSE(QFileInfo::exists(lockFile())) << "the lock was not let go";
    }
}

// Started to outlive its terminal (nohup: the hang-up ignored), it runs on
// through a hang-up and ends on the next stop.
TEST_F(ProgramSignalsTest, AProgramStartedIgnoringTheHangUpRunsOnThroughIt)
{
    QProcess process;
    ASSERT_NO_FATAL_FAILURE(startProgram(process, true, true));
    // An ignored signal is dropped as it is sent: the stop that follows is
    // the only one the program hears.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGHUP), 0);
    ASSERT_NO_FATAL_FAILURE(endWith(process, SIGTERM));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("收到系統結束訊號:SIGTERM"))) << activityLog().toStdString();
    EXPECT_FALSE(activityLog().contains(QStringLiteral("SIGHUP"))) << activityLog().toStdString();
}

// A start that cannot take its lock at all (here a folder at the lock
// file's name) ends and says why, on stderr and in the activity log.
TEST_F(ProgramSignalsTest, AStartWithoutAUsableLockFileSaysWhy)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral(".ZAN_PF.lock")));
    QProcess process;
    process.setProcessEnvironment(programEnvironment());
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("無法寫入執行鎖定檔:") + lockFile())) << said.toStdString();
    EXPECT_TRUE(activityLog().contains(QStringLiteral("本次啟動結束"))) << activityLog().toStdString();
    EXPECT_TRUE(QFileInfo(lockFile()).isDir()) << "the folder at the name stays as it was";
}

// A start without a display has nobody at its window: one whose ZAN.INI is
// missing, or sets no POS folder, would wait there for ever. It ends at
// once, non-zero, with its reason on stderr and in its activity log, and
// makes no store in its folder (an empty DataSource names one there). That
// holds without any display at all and on the offscreen platform a kitchen
// screen without a display names for the service it starts.
TEST_F(ProgramSignalsTest, AStartWithoutSettingsOrDisplayEndsAtOnceWithItsReason)
{
    struct Case {
        const char* name;
        bool iniWithoutFolders;  // else no ZAN.INI at all
        QString reason;
    };
    const Case cases[] = {
        {"no ZAN.INI", false, QStringLiteral("找不到系統設定檔:") + iniFile()},
        {"ZAN.INI without a POS folder", true, QStringLiteral("未設定POS出單檔資料夾, 系統無法作業")},
    };
    for (const Case& c : cases) {
        for (const bool namedOffscreen : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (namedOffscreen ? ", offscreen named" : ", no display"));
            QFile::remove(folder.filePath(QStringLiteral("ZAN_PF.LOG")));
            QFile::remove(iniFile());
            if (c.iniWithoutFolders)
                platform::IniFile::write(iniFile(), QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001"));
            QProcess process;
            ASSERT_NO_FATAL_FAILURE(startThatFails(process, namedOffscreen));
            const QString line = c.reason + QStringLiteral(", 本次啟動結束");
            const QString said = QString::fromLocal8Bit(process.readAllStandardError());
            EXPECT_TRUE(said.contains(line)) << said.toStdString();
            EXPECT_TRUE(activityLog().contains(line)) << activityLog().toStdString();
            const QStringList made =
                QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : made)
                EXPECT_FALSE(name.startsWith(QStringLiteral("STORE"), Qt::CaseInsensitive) || name == u"LOG")
                    << name.toStdString();
        }
    }
}

// On a display the window stays and says why at once, not after the start's
// fifty seconds: its activity log has the reason within moments, and the
// folder gets no LOG and no store.
TEST_F(ProgramSignalsTest, AStartWithoutSettingsOnADisplaySaysWhyAtOnceAndMakesNothing)
{
    QFile::remove(iniFile());
    QProcess process;
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));  // a display, unseen
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    startWithDefaultSignals(process);
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForStarted(10000));
    const QString reason = QStringLiteral("找不到系統設定檔:") + iniFile();
    EXPECT_TRUE(waitFor([&] { return activityLog().contains(reason); }, 30000)) << activityLog().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running) << "the window waits for ZAN.INI and 啟動服務";
    ASSERT_NO_FATAL_FAILURE(endWith(process, SIGTERM));
    const QStringList made = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : made)
        EXPECT_FALSE(name.startsWith(QStringLiteral("STORE"), Qt::CaseInsensitive) || name.compare(u"LOG", Qt::CaseInsensitive) == 0)
            << name.toStdString();
}

// Every start that cannot run ends with a non-zero status, so that a service
// manager or a script never reads a refused start as success.
TEST_F(ProgramSignalsTest, AFailedStartEndsWithANonZeroStatus)
{
    struct Case {
        const char* name;
        bool anotherCopyRuns;  // else a folder lies at the lock file's name
        QString said;
    };
    for (const Case& c : {Case{"another copy runs in the folder", true, QStringLiteral("ZAN_PF已在執行中 (程序 ")},
                          Case{"no usable lock file", false, QStringLiteral("無法寫入執行鎖定檔:") + lockFile()}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.filePath(QStringLiteral("ZAN_PF.LOG")));
        QProcess first;
        if (c.anotherCopyRuns)
            ASSERT_NO_FATAL_FAILURE(startProgram(first));
        else
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral(".ZAN_PF.lock")));
        QProcess second;
        ASSERT_NO_FATAL_FAILURE(startThatFails(second));
        // The running copy named by its process id.
        const QString said = c.anotherCopyRuns ? c.said + QString::number(first.processId()) : c.said;
        EXPECT_TRUE(activityLog().contains(said)) << activityLog().toStdString();
        if (c.anotherCopyRuns)
            ASSERT_NO_FATAL_FAILURE(endWith(first, SIGTERM));  // the first runs on until its stop
        else
            ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral(".ZAN_PF.lock")));
    }
}

}  // namespace
}  // namespace testsupport
