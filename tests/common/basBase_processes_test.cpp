/*
 * Starts real programs through basBase and basKillProcess and checks what comes back. ShellWait
 * and ShellWaitTime both wait, but the first keeps the event loop going and returns the exit code,
 * while the second blocks and returns the outcome of the wait. ShellOpen does not wait, so its
 * script leaves a file that the test polls for. The tests need /bin/sh and /bin/sleep on the
 * machine.
 */
#include "TestSupport.h"

#include <basBase.h>
#include <basKillProcess.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

using testsupport::ProgramFolderTest;

class Processes : public ProgramFolderTest {
protected:
    // A shell script in the program folder, runnable.
    QString script(const QString& name, const QByteArray& body)
    {
        writeBytes(name, "#!/bin/sh\n" + body);
        // Written files are not relied on to be runnable, so the owner's execute right is added to
        // the rights already there.
        QFile::setPermissions(path(name), QFile::permissions(path(name)) | QFile::ExeOwner);
        return path(name);
    }

    // What a started program leaves behind; it renames the file into place
    // once it has written it whole.
    QByteArray awaitFile(const QString& name)
    {
        // The limit of 30 seconds keeps a program that never writes from hanging the run.
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(path(name)) && !deadline.hasExpired())
            QThread::msleep(10);
        return readBytes(name);
    }
};

TEST_F(Processes, ShellWaitGivesTheExitCodeWithTheEventPumpRunning)
{
    bool timerFired = false;
    // A timer with no delay still needs a running event loop to fire, which makes it a probe for
    // the event pump.
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_EQ(basBase::ShellWait(QStringLiteral("/bin/sh -c \"sleep 0.2; exit 3\"")), 3);
    EXPECT_TRUE(timerFired) << "timers run while ShellWait waits";
    EXPECT_EQ(basBase::ShellWaitFinished(QStringLiteral("/bin/sh -c \"exit 0\"")), 0);
}

TEST_F(Processes, ShellWaitTimeBlocksAndReportsTheOutcome)
{
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    // The command exits with 3, yet 0 is expected: the program ended within the time. A wait that
    // runs out gives 258, as a later test shows.
    EXPECT_EQ(basBase::ShellWaitTime(QStringLiteral("/bin/sh -c \"sleep 0.2; exit 3\"")), 0);
    EXPECT_FALSE(timerFired) << "ShellWaitTime runs no event pump";
    // Lets the pending timer fire while timerFired still exists; it holds a reference to that
    // local variable.
    QCoreApplication::processEvents();
}

TEST_F(Processes, CommandsThatCannotStartGiveTheErrorValue)
{
    writeBytes(QStringLiteral("not-a-program"), "data");
    const QString missing = path(QStringLiteral("missing.exe"));
    const QString notRunnable = path(QStringLiteral("not-a-program"));
    EXPECT_EQ(basBase::ShellWait(missing), basBase::kShellStartFailed + 53);
    // The written-out number pins the value of kShellStartFailed. 53 is added when the program is
    // not found, 70 when the file exists but cannot be run.
    EXPECT_EQ(basBase::ShellWait(QStringLiteral("no-such-program-here")), -2147221504L + 53);
    EXPECT_EQ(basBase::ShellWaitFinished(missing), basBase::kShellStartFailed + 53);
    EXPECT_EQ(basBase::ShellWaitTime(missing, 6, 1000), basBase::kShellStartFailed + 53);
    EXPECT_EQ(basBase::ShellWait(notRunnable), basBase::kShellStartFailed + 70);
    EXPECT_EQ(basBase::ShellGetHwnd(missing), 0);
}

TEST_F(Processes, ATimedOutProgramRunsOnAndCanBeFoundAndEnded)
{
    // A copy of sleep under a name no other process has.
    const QString name = QStringLiteral("zanw") + QString::number(::getpid());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path(name)));
    QFile::setPermissions(path(name), QFile::permissions(path(name)) | QFile::ExeOwner);

    // The program sleeps 30 seconds and the wait gives up after 100 milliseconds, leaving it
    // running for the steps below.
    EXPECT_EQ(basBase::ShellWaitTime(path(name) + QStringLiteral(" 30"), 6, 100), 258);
    EXPECT_TRUE(basBase::IsProcessRun(name.toUpper()));
    const QString id = basKillProcess::FindProcessID(name.toUpper());
    // An empty id would turn into 0, which KillProcess refuses.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(basKillProcess::KillProcess(id.toLongLong(), 0));

    QDeadlineTimer deadline(10000);
    // A killed program does not vanish at once, so its end is polled for up to ten seconds.
    while (basBase::IsProcessRun(name) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(basBase::IsProcessRun(name));
    EXPECT_EQ(basKillProcess::FindProcessID(name), QString());
}

TEST_F(Processes, KillProcessRefusesIdsThatAddressGroups)
{
    // For the system call kill, 0 means the caller's own process group and -1 all processes it may
    // signal, so passing these on could end the test run itself.
    EXPECT_FALSE(basKillProcess::KillProcess(0, 0));
    EXPECT_FALSE(basKillProcess::KillProcess(-1, 0));
}

TEST_F(Processes, ShellOpenStartsAProgramInItsFolder)
{
    QDir(folder.path()).mkdir(QStringLiteral("EXE"));
    // The script writes to its parent folder by a relative path, which works because ShellOpen
    // starts it in EXE.
    const QString program = script(QStringLiteral("EXE/setup"), "{ pwd; echo \"$@\"; } > ../args.tmp && mv ../args.tmp ../args.txt\n");

    // Results above 32 mean success, as with ShellExecute.
    EXPECT_GT(basBase::ShellOpen(program, 1, QStringLiteral("/SILENT \"two words\"")), 32);
    EXPECT_EQ(awaitFile(QStringLiteral("args.txt")),
              QFile::encodeName(QDir(path(QStringLiteral("EXE"))).canonicalPath()) + "\n/SILENT two words\n");

    // Without this, awaitFile would return at once with the output of the first run.
    QFile::remove(path(QStringLiteral("args.txt")));
    EXPECT_GT(basBase::ShellOpen(program, QVariant(), QStringLiteral("/SILENT")), 32);
    EXPECT_EQ(awaitFile(QStringLiteral("args.txt")).split('\n').value(1), QByteArray())
        << "without a show command no parameters go along";

    EXPECT_EQ(basBase::ShellOpen(path(QStringLiteral("none.txt"))), 2);
}

}  // namespace
