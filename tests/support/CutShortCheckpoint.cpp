#include "CutShortCheckpoint.h"

#include "Commands.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace testsupport {
namespace {

// strace writes one line for each write of a page into the store file.
int linesOf(const QString& path)
{
    QFile trace(path);
    return trace.open(QIODevice::ReadOnly) ? int(trace.readAll().count('\n')) : 0;
}

// The traced program: strace's child.
qint64 childOf(qint64 process)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(process));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

}  // namespace

CutShortCheckpoint runSqlite3CutShort(const QString& store, const QStringList& statements, int signal, int afterPages,
                                      int times, int pageMicroseconds, int timeoutMs)
{
    CutShortCheckpoint result;
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("writes"));
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(shell);
    shell.start(QStringLiteral("strace"),
                QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=pwrite64"),
                            QStringLiteral("-e"), QStringLiteral("signal=none"), QStringLiteral("-e"),
                            QStringLiteral("inject=pwrite64:delay_enter=%1").arg(pageMicroseconds), QStringLiteral("-P"),
                            store, QStringLiteral("-o"), trace, QStringLiteral("sqlite3"), QStringLiteral("-cmd"),
                            QStringLiteral(".timeout 10000"), store} +
                    statements);
    if (!shell.waitForStarted(10000)) {
        result.output = shell.errorString();
        return result;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // A signal is given once the shell has written the pages asked for, and
    // each one after it a few pages later: the same signal given again
    // before the shell took the last is one.
    int given = 0, nextAt = afterPages;
    while (shell.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (given < times && linesOf(trace) >= nextAt) {
            if (const qint64 sqlite3 = childOf(shell.processId()); sqlite3 > 0 && ::kill(pid_t(sqlite3), signal) == 0) {
                ++given;
                nextAt = linesOf(trace) + 20;
            }
        }
        shell.waitForFinished(2);
    }
    if (shell.state() != QProcess::NotRunning) {
        shell.kill();
        shell.waitForFinished(5000);
        result.output = QStringLiteral("(timed out)");
        return result;
    }
    result.finished = true;
    result.pagesWritten = linesOf(trace);
    result.output += QString::fromLocal8Bit(shell.readAll());
    return result;
}

}  // namespace testsupport
