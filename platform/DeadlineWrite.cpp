#include "DeadlineWrite.h"

#include "WriteAll.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace platform::DeadlineWrite {
namespace {

// How often a draining queue is looked at: a 9600 baud line sends about ten
// bytes in that time.
constexpr int kQueueLookMs = 10;

int terminalQueued(int fd)
{
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

void terminalDiscard(int fd)
{
    ::tcflush(fd, TCOFLUSH);
}

OutputQueue& queueInUse()
{
    static OutputQueue queue{terminalQueued, terminalDiscard};
    return queue;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Bytes of a failed job left in a terminal's queue would print, torn, once
// the printer reads again, ahead of the job's next try.
bool discardAndFail(int fd, QString* error, const QString& reason)
{
    if (queueInUse().pending(fd) > 0)
        queueInUse().discard(fd);
    return fail(error, reason);
}

// Waits until the terminal's output queue is empty. A queue that keeps
// shrinking is a slow line, not a stall: only a deadline without progress
// fails.
bool waitUntilSent(int fd, QString* error, int deadlineMs)
{
    int queued = queueInUse().pending(fd);
    QElapsedTimer clock;
    clock.start();
    while (queued > 0) {
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0) {
            queueInUse().discard(fd);
            return fail(error, QStringLiteral("the device sent none of the %1 bytes still queued for %2 ms; "
                                              "they were discarded")
                                   .arg(queued)
                                   .arg(deadlineMs));
        }
        ::poll(nullptr, 0, int(std::min<qint64>(left, kQueueLookMs)));
        const int now = queueInUse().pending(fd);
        if (now < queued)
            clock.restart();
        queued = now;
    }
    return true;
}

}  // namespace

bool writeAll(int fd, const QByteArray& bytes, QString* error, int deadlineMs)
{
    const WriteAll::Result written = WriteAll::write(fd, bytes, deadlineMs);
    switch (written.outcome) {
    case WriteAll::Outcome::Written:
        return waitUntilSent(fd, error, deadlineMs);
    case WriteAll::Outcome::Stalled:
        return discardAndFail(fd, error,
                              QStringLiteral("the device took no bytes for %1 ms (%2 of %3 bytes written)")
                                  .arg(deadlineMs)
                                  .arg(written.written)
                                  .arg(bytes.size()));
    case WriteAll::Outcome::HungUp:
        return discardAndFail(fd, error, QStringLiteral("the device hung up or failed"));
    case WriteAll::Outcome::Failed:
        break;
    }
    return discardAndFail(fd, error, QString::fromLocal8Bit(std::strerror(written.error)));
}

void setOutputQueue(OutputQueue queue)
{
    queueInUse() = OutputQueue{queue.pending ? queue.pending : terminalQueued,
                               queue.discard ? queue.discard : terminalDiscard};
}

void resetOutputQueue()
{
    setOutputQueue({});
}

}  // namespace platform::DeadlineWrite
