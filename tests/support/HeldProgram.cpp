// A program held by a debugger, and the locks a program holds (see
// HeldProgram.h).
#include "HeldProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace testsupport {

// gdb runs its -ex commands in order, so "Continuing." comes after the break command was carried
// out. Signals are passed on to the program without stopping it, so that only the breakpoint holds
// it.
bool HeldProgram::holdAt(qint64 processId, const QString& routine, int timeoutMs)
{
    debugger_.setProcessChannelMode(QProcess::MergedChannels);
    debugger_.start(QStringLiteral("gdb"),
                    {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("-p"), QString::number(processId),
                     QStringLiteral("-ex"), QStringLiteral("set pagination off"), QStringLiteral("-ex"),
                     QStringLiteral("handle all nostop noprint pass"), QStringLiteral("-ex"),
                     QStringLiteral("break ") + routine, QStringLiteral("-ex"), QStringLiteral("continue")});
    return debuggerSays(QStringLiteral("Continuing."), timeoutMs);
}

bool HeldProgram::held(int timeoutMs)
{
    // The comma matters: gdb's answer to setting the stop reads "Breakpoint 1 at ...", and only
    // reaching it prints "Breakpoint 1, ".
    return debuggerSays(QStringLiteral("Breakpoint 1, "), timeoutMs);
}

bool HeldProgram::debuggerSays(const QString& text, int timeoutMs)
{
    // What the debugger wrote reaches the buffer only in a wait for it: the
    // caller may run no event loop.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Waits in slices of at most 50 ms, so that meanwhile() gets its turn; with 20 ms left the
        // slice is 20.
        debugger_.waitForReadyRead(int(std::min<qint64>(50, deadline.remainingTime())));
        said_ += QString::fromLocal8Bit(debugger_.readAll());
        if (meanwhile)
            meanwhile();
        // Searches everything said so far, so a text split over two reads is found, and one seen
        // earlier is found at once.
        if (said_.contains(text))
            return true;
        if (deadline.hasExpired() || debugger_.state() == QProcess::NotRunning)
            return false;
    }
}

void HeldProgram::letGo()
{
    // Also makes a second call harmless, as when the destructor follows an explicit letGo().
    if (debugger_.state() == QProcess::NotRunning)
        return;
    // Detaching first lets the program go on by itself before gdb ends.
    debugger_.write("detach\nquit\n");
    debugger_.closeWriteChannel();
    if (!debugger_.waitForFinished(30000))
        debugger_.kill();
    said_ += QString::fromLocal8Bit(debugger_.readAll());
}

bool holdsLockOn(qint64 processId, const QString& file)
{
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return false;
    // "<n>: POSIX ADVISORY WRITE <pid> <major>:<minor>:<inode> <start> <end>",
    // the device's numbers in hexadecimal.
    const QByteArray named = QByteArray::number(major(status.st_dev), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(minor(status.st_dev), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(quint64(status.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // The padding between columns is collapsed first, so that field 4 is the process and field
        // 5 the file, such as 08:01:1234 for device 8:1, inode 1234. A lock merely waited for has
        // an extra "->" that shifts the fields, so it does not match.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[4] == QByteArray::number(processId) && fields[5] == named)
            return true;
    }
    return false;
}

}  // namespace testsupport
