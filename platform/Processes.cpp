// Processes on Linux: started ones through QProcess, the listing from /proc,
// ending by signal, shutdown through systemctl.
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <signal.h>

namespace platform::Processes {
namespace {

// The program of a command that could not be started: missing, or present
// but not runnable.
StartError whyNotStarted(const QString& program, const QString& workingFolder)
{
    QString found;
    if (program.contains(u'/')) {
        QFileInfo info(workingFolder.isEmpty() || QFileInfo(program).isAbsolute() ? program
                                                                                 : QDir(workingFolder).filePath(program));
        found = info.exists() ? info.filePath() : QString();
    } else {
        found = QStandardPaths::findExecutable(program);
        if (found.isEmpty() && QFileInfo::exists(program))
            found = program;
    }
    return found.isEmpty() ? ProgramNotFound : PermissionDenied;
}

// A started program sees this program's output channels and no input, as a
// program started from a desktop does; nothing is piped, so nothing can fill
// up while nobody reads it.
void prepare(QProcess& process, QStringList parts, const QString& workingFolder)
{
    process.setProgram(parts.takeFirst());
    process.setArguments(parts);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
}

// A process whose wait timed out keeps running on its own; its QProcess is
// released when it ends.
void leaveRunning(QProcess* process)
{
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

// A process that has ended but not yet been collected by its parent is no
// longer running.
bool hasEnded(const QString& pidFolder)
{
    QFile stat(pidFolder + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');  // the name itself may hold blanks and ")"
    return nameEnd < 0 || line.mid(nameEnd + 2, 1) == "Z";
}

QString executableNameOf(const QString& pidFolder)
{
    QString target = QFile::symLinkTarget(pidFolder + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        if (target.endsWith(QStringLiteral(" (deleted)")))
            target.chop(10);
        return QFileInfo(target).fileName();
    }
    // Processes of other users and kernel threads: the name the kernel keeps.
    QFile comm(pidFolder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

}  // namespace

QStringList splitCommandLine(const QString& commandLine)
{
    return QProcess::splitCommand(commandLine);
}

bool startDetached(const QString& commandLine, QString* error, const QString& workingFolder)
{
    return startDetached(splitCommandLine(commandLine), error, workingFolder);
}

bool startDetached(const QStringList& parts, QString* error, const QString& workingFolder, qint64* pid)
{
    if (parts.isEmpty()) {
        if (error)
            *error = QStringLiteral("File not found");
        return false;
    }
    QProcess process;
    prepare(process, parts, workingFolder);
    if (process.startDetached(pid))
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

WaitResult runAndWait(const QString& commandLine, bool pumpEvents, int timeoutMs)
{
    WaitResult result;
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty()) {
        result.startError = ProgramNotFound;
        return result;
    }
    auto* process = new QProcess;
    prepare(*process, parts, QString());
    process->start();
    if (!process->waitForStarted(-1)) {
        result.startError = whyNotStarted(process->program(), QString());
        delete process;
        return result;
    }

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int slice = pumpEvents ? 100 : -1;
        if (timeoutMs >= 0) {
            qint64 left = std::max<qint64>(0, timeoutMs - clock.elapsed());
            slice = int(slice < 0 ? left : std::min<qint64>(left, slice));
        }
        if (process->state() == QProcess::NotRunning || process->waitForFinished(slice))
            break;
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs) {
            leaveRunning(process);
            result.outcome = WaitResult::TimedOut;
            return result;
        }
        if (pumpEvents)
            QCoreApplication::processEvents();
    }
    result.outcome = WaitResult::Ended;
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return result;
}

QList<ProcessEntry> list()
{
    QList<ProcessEntry> entries;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool numeric = false;
        qint64 pid = name.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString folder = QStringLiteral("/proc/") + name;
        if (hasEnded(folder))
            continue;
        QString executable = executableNameOf(folder);
        if (!executable.isEmpty())
            entries.append({pid, executable});
    }
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

bool terminate(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

QStringList shutdownCommand(bool reboot, bool force)
{
    QStringList command{QStringLiteral("systemctl"), reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff")};
    if (force)
        command.append(QStringLiteral("--ignore-inhibitors"));
    return command;
}

bool shutdown(bool reboot, bool force)
{
    QStringList command = shutdownCommand(reboot, force);
    return QProcess::startDetached(command.takeFirst(), command);
}

}  // namespace platform::Processes
