/*
 * Writes a whole buffer to a descriptor, carrying on after partial writes and waiting in poll
 * while the descriptor takes nothing. The deadline runs from the last bytes accepted, so a slow
 * but steady reader does not use it up.
 */
#include "WriteAll.h"

#include <QElapsedTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform::WriteAll {
namespace {

// Keeps the count of bytes already written, and sets errno again for callers that read it.
Result stop(Result result, Outcome outcome, int error)
{
    result.outcome = outcome;
    result.error = error;
    errno = error;
    return result;
}

}  // namespace

Result write(int fd, QByteArrayView bytes, int deadlineMs)
{
    Result result;
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    while (result.written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + result.written, size_t(bytes.size() - result.written));
        if (n > 0) {
            result.written += n;
            sinceLastByte.restart();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const bool wouldBlock = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (n < 0 && !wouldBlock)
            return stop(result, Outcome::Failed, errno);
        // The descriptor took nothing this time.
        if (deadlineMs == kNoDeadline)
            return stop(result, Outcome::Failed, wouldBlock ? errno : EIO);
        // With a deadline of 5000 ms and 1200 ms since the last byte, poll waits at most 3800.
        const qint64 left = deadlineMs - sinceLastByte.elapsed();
        if (left <= 0)
            return stop(result, Outcome::Stalled, ETIMEDOUT);
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, int(left)) < 0 && errno != EINTR)
            return stop(result, Outcome::Failed, errno);
        // If POLLOUT is set as well, the next write is tried and reports its own error.
        if (!(ready.revents & POLLOUT) && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return stop(result, Outcome::HungUp, EIO);
    }
    return result;
}

}  // namespace platform::WriteAll
