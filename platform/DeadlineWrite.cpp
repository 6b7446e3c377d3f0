#include "DeadlineWrite.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace platform::DeadlineWrite {

bool writeAll(int fd, const QByteArray& bytes, QString* error, int deadlineMs)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            clock.restart();  // a slow line that keeps taking bytes is no stall
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return fail(QStringLiteral("the device took no bytes for %1 ms (%2 of %3 bytes written)")
                            .arg(deadlineMs)
                            .arg(done)
                            .arg(bytes.size()));
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, int(left)) < 0 && errno != EINTR)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (!(ready.revents & POLLOUT) && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return fail(QStringLiteral("the device hung up or failed"));
    }
    return true;
}

}  // namespace platform::DeadlineWrite
