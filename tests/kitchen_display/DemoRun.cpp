/*
 * Drives the demo's run.sh as a user would and looks at what comes of it. A run starts from a
 * process environment built here, goes through bash, and either returns its output and exit code
 * or stays alive in a member process. From then on the tests and the running programs mostly meet
 * in files: lock files name the processes to stop, one text file shows what is on screen, another
 * carries touches in, and logs and printouts lie in the demo folder. Commands quoted in the README
 * or printed by a program are cut out of their text and really run, from the folder above the
 * demo.
 */
#include "DemoRun.h"

#include "ZanInstall.h"

#include <TestSupport.h>

#include <Cp950.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace demorun {

// A file that cannot be opened reads as empty, so callers that poll may ask before a program has
// created it.
QByteArray readBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool running(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. The check for
    // a positive pid matters because kill() takes 0 and negative numbers as process groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

}  // namespace demorun

using demorun::readBytes;
using demorun::running;
using testsupport::lockHolder;
using testsupport::waitFor;

void DemoRunScript::TearDown()
{
    // What this test started: the stations' screens, ZAN, and the ZAN_PF
    // that ZAN started.
    if (station.state() != QProcess::NotRunning) {
        // startStation() ends in exec, so this SIGTERM reaches ZAN itself and not a shell around
        // it.
        station.terminate();
        station.waitForFinished(10000);
    }
    stopDemoPrograms();
    if (foreground.state() != QProcess::NotRunning) {
        // Killing the script ends only its bash process, not the programs it started; those are
        // stopped above, through their locks.
        foreground.kill();
        foreground.waitForFinished(10000);
    }
}

void DemoRunScript::stopDemoPrograms()
{
    // Stations go first and ZAN_PF last, each given up to ten seconds before the next is
    // signalled. The pid is taken once, so the wait follows that process and not whoever holds the
    // lock later.
    for (const char* lock : {"KC01/.ZAN.lock", "ITEMOUT/.ZAN.lock", ".ZAN.lock", ".ZAN_PF.lock"}) {
        const qint64 pid = lockHolder(demo() + u'/' + QString::fromLatin1(lock));
        if (running(pid))
            ::kill(pid_t(pid), SIGTERM);
        waitFor([pid] { return !running(pid); }, 10000);
    }
    // A program still starting holds no lock yet (run.sh's background ZAN
    // on a busy machine): found by its program file, which run.sh put into
    // the demo folder, it ends too, and never outlives the folder.
    testsupport::endProgramsRunningFrom(demo());
}

QString DemoRunScript::zanLog() const
{
    return platform::Cp950::decode(readBytes(demo() + QStringLiteral("/ZAN.LOG")));
}

QProcessEnvironment DemoRunScript::scriptEnvironment() const
{
    // Starting from the test's own environment keeps PATH and the like; insert() replaces a value
    // already set there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_ROOT));
    environment.insert(QStringLiteral("DEMO_DIR"), demo());
    environment.insert(QStringLiteral("DEMO_NO_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("2"));
    return environment;
}

QProcessEnvironment DemoRunScript::desktopEnvironment(const QString& display) const
{
    QProcessEnvironment environment = scriptEnvironment();
    // Either variable, inherited from the test's own session, could lead Qt away from the X
    // display named below.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

int DemoRunScript::runScript(QString& output, const QMap<QString, QString>& extra)
{
    QProcessEnvironment environment = scriptEnvironment();
    environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The extra values go in last, so a test can override any set before them, QT_QPA_PLATFORM
    // included.
    for (auto value = extra.begin(); value != extra.end(); ++value)
        environment.insert(value.key(), value.value());
    return runScriptIn(environment, output);
}

int DemoRunScript::runScriptIn(const QProcessEnvironment& environment, QString& output)
{
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(SOURCE_ROOT "/run.sh")});
    if (!script.waitForFinished(60000))
        script.kill();
    output = QString::fromUtf8(script.readAll());
    // Real exit codes run from 0 to 255, so -1 can stand for an end that was not a normal exit.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

int DemoRunScript::runScriptOnATerminal(QString& output)
{
    QProcessEnvironment environment = scriptEnvironment();
    environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Everything the child needs is made before the fork.
    std::vector<std::string> arguments = {"bash", SOURCE_ROOT "/run.sh"}, variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toStdString());
    // These arrays point into the strings above, so both string vectors must be complete first:
    // growing one later would move its strings and leave the pointers dangling. execve() finds the
    // end of each array by its null pointer.
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int terminal = -1;
    // The child gets the new terminal as its controlling terminal and as stdin, stdout and stderr;
    // the parent keeps the other end in terminal.
    const pid_t script = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (script < 0)
        return -1;
    // The child must never return into the test. If bash cannot be executed, _exit() leaves
    // without running the exit handlers copied from the parent.
    if (script == 0) {
        // As a terminal starts its command: no signal ignored.
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGIO, SIG_DFL);
        ::execve("/bin/bash", argv.data(), envp.data());
        ::_exit(127);
    }
    // What the terminal shows, until nothing holds it any more (the read
    // fails) or the script's time is up.
    QByteArray shown;
    // One deadline covers the whole loop: if output arrives after 20 seconds, the next poll waits
    // at most the remaining 40.
    const QDeadlineTimer deadline(60000);
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime()))) <= 0)
            break;
        char bytes[4096];
        const ssize_t read = ::read(terminal, bytes, sizeof bytes);
        if (read <= 0)
            break;
        shown.append(bytes, read);
    }
    ::close(terminal);
    int status = 0;
    // A script still running here is killed and then waited for, so it leaves no zombie; its
    // status is then no normal exit and gives -1 below.
    if (::waitpid(script, &status, WNOHANG) == 0) {
        ::kill(script, SIGKILL);
        ::waitpid(script, &status, 0);
    }
    // The terminal turns each newline into CR LF; undoing that lets the text be compared with
    // output read through a pipe.
    output = QString::fromUtf8(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Runs a command of the README from the folder that holds demo/, as the
// README runs its commands, with the environment's extra values; whether it
// ended well, and what it printed.
testsupport::CommandResult runFromDemosParent(const QString& demo, const QString& command,
                                              const QMap<QString, QString>& extra = {})
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto value = extra.begin(); value != extra.end(); ++value)
        environment.insert(value.key(), value.value());
    shell.setProcessEnvironment(environment);
    // For a demo at /x/demo this is /x, which makes "$PWD/demo" in a command name the demo of this
    // test.
    shell.setWorkingDirectory(QFileInfo(demo).path());
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    const bool ended = shell.waitForFinished(30000);
    if (!ended)
        shell.kill();
    // A command that ran out of time counts as failed, whatever its state after the kill; what it
    // printed so far is still returned.
    return {ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
            QString::fromUtf8(shell.readAll())};
}

QStringList readmeLines()
{
    return QString::fromUtf8(readBytes(QStringLiteral(SOURCE_ROOT "/README.md"))).split(u'\n');
}

}  // namespace

QString DemoRunScript::readmeServiceCheck() const
{
    QString check;
    // There is no break, so the last matching line wins, whereas runReadmeStop() takes the first.
    for (const QString& line : readmeLines())
        if (line.trimmed().startsWith(QStringLiteral("lslocks")) && line.contains(QStringLiteral(".ZAN_PF.lock")))
            check = line.trimmed();
    if (check.isEmpty())
        return QStringLiteral("no check of ZAN_PF in the README");
    return runFromDemosParent(demo(), check).output;
}

testsupport::CommandResult DemoRunScript::runReadmeServiceStop() const
{
    return runReadmeStop(QStringLiteral(".ZAN_PF.lock"));
}

testsupport::CommandResult DemoRunScript::runReadmeStop(const QString& lock, const QMap<QString, QString>& extra) const
{
    const QString named = QStringLiteral("\"$PWD/demo/%1\"").arg(lock);
    const QString start = QStringLiteral("`lslocks");
    // The command is what stands between the backticks: from "Stop: `lslocks a` now", the + 1
    // skips the opening backtick and section() cuts at the next, leaving "lslocks a". A command
    // holding backticks of its own would be cut short.
    for (const QString& line : readmeLines())
        if (line.contains(named) && line.contains(start))
            return runFromDemosParent(demo(), line.mid(line.indexOf(start) + 1).section(u'`', 0, 0), extra);
    return {false, QStringLiteral("no stop in the README for ") + lock};
}

testsupport::CommandResult DemoRunScript::runPrintedLine(const QString& said, const QString& lead,
                                                      const QMap<QString, QString>& extra) const
{
    const qsizetype at = said.indexOf(lead);
    if (at < 0)
        return {false, QStringLiteral("no line with \"") + lead + QStringLiteral("\" in:\n") + said};
    // The command is the rest of the line after the first lead: "Stop: kill 5\nBye" with the lead
    // "Stop: " gives "kill 5".
    return runFromDemosParent(demo(), said.mid(at + lead.size()).section(u'\n', 0, 0), extra);
}

void DemoRunScript::startInTheForeground(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile());
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), folder.filePath(QStringLiteral("touch.txt")));
    foreground.setProcessEnvironment(environment);
    foreground.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, stderr goes to this file too, and terminal() can read it while the
    // script still runs.
    foreground.setStandardOutputFile(terminalFile());
    foreground.start(QStringLiteral("bash"), {QStringLiteral(SOURCE_ROOT "/run.sh")});
    // This only shows that bash was launched, not that the demo is up. A failed ASSERT leaves this
    // function, not the calling test.
    ASSERT_TRUE(foreground.waitForStarted(10000));
}

QString DemoRunScript::terminal() const
{
    return QString::fromUtf8(readBytes(terminalFile()));
}

void DemoRunScript::startStation(const QString& stationFolder, const QStringList& arguments, const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The station sees only the display passed in; with an empty one it gets no DISPLAY at all.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile());
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), folder.filePath(QStringLiteral("touch.txt")));
    station.setProcessEnvironment(environment);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.setWorkingDirectory(folder.path());
    // Left in place, it could satisfy shows() before the new station has drawn anything.
    QFile::remove(shownFile());  // what an earlier station showed
    QStringList quoted;
    // The quotes keep the shell from splitting or expanding an argument, so "b c" stays one; an
    // argument must not contain a single quote itself.
    for (const QString& argument : arguments)
        quoted << u'\'' + argument + u'\'';
    // $PWD is expanded before the cd, so the settings path still points to the demo's own file
    // afterwards. The exec puts ZAN in the place of bash, under the pid that station knows.
    station.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"), QStringLiteral("export ZAN_SETTINGS_FILE=$PWD/demo/settings.ini; cd demo/%1 && "
                                                        "exec ./ZAN %2")
                                             .arg(stationFolder, quoted.join(u' '))});
    ASSERT_TRUE(station.waitForStarted(10000));
}

QString DemoRunScript::shown() const
{
    return QString::fromUtf8(readBytes(shownFile()));
}

::testing::AssertionResult DemoRunScript::shows(const QString& text, int timeoutMs)
{
    // The file is read afresh on each try, and the text may stand anywhere in it.
    if (waitFor([&] { return shown().contains(text); }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never shown: " << text.toStdString() << "\n" << shown().toStdString();
}

void DemoRunScript::touch(const QStringList& lines)
{
    testsupport::putTouches(folder.filePath(QStringLiteral("touch.txt")), lines);
}

::testing::AssertionResult DemoRunScript::dropSamples(const QStringList& kinds)
{
    // Taken once, so all samples of a call carry the same date even across midnight.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (const QString& kind : kinds) {
        const QString sample = QStringLiteral("POS") + today + kind + QStringLiteral(".PRT");
        // QFile::copy() never overwrites, so this also fails when POS1 still holds a file of that
        // name.
        if (!QFile::copy(demo() + QStringLiteral("/samples/") + sample, demo() + QStringLiteral("/POS1/") + sample))
            return ::testing::AssertionFailure() << "no sample " << sample.toStdString();
        // The next sample is dropped only after this one has appeared in LOG, which keeps the
        // imports in the order of kinds.
        if (!waitFor([&] { return QFileInfo::exists(demo() + QStringLiteral("/LOG/") + sample); }, 30000))
            return ::testing::AssertionFailure() << "ZAN_PF never imported " << sample.toStdString();
    }
    return ::testing::AssertionSuccess();
}

QByteArray DemoRunScript::printed() const
{
    // Returned as raw bytes, with no decoding; empty as long as there is no printout.
    return readBytes(demo() + QStringLiteral("/PRINTOUT/LPT1.prn"));
}
