/*
 * Opens both ends of a pseudo-terminal with the POSIX calls and keeps them until destruction.
 * Bytes that a program writes to the device path come out of the master end, where read() collects
 * them, while flow control and line settings act on the device end. If a step of the constructor
 * fails, isOpen() stays false.
 */
#include "PseudoTerminal.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testsupport {

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, and
    // O_CLOEXEC keeps programs started by exec from inheriting it.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    path_ = QString::fromLocal8Bit(::ptsname(master_));
    device_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal()
{
    if (device_ >= 0)
        ::close(device_);
    if (master_ >= 0)
        ::close(master_);
}

void PseudoTerminal::stopReading() const
{
    ::tcflow(device_, TCOOFF);
}

void PseudoTerminal::resumeReading() const
{
    ::tcflow(device_, TCOON);
}

termios PseudoTerminal::lineSettings() const
{
    termios tio{};
    ::tcgetattr(device_, &tio);
    return tio;
}

QByteArray PseudoTerminal::read(int count, int timeoutMs) const
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < count && clock.elapsed() < timeoutMs) {
        // Asked again: a busy machine may have let the time pass since the
        // loop's test, and a negative poll time-out waits for ever.
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd ready{master_, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
            break;
        char buffer[256];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    return received;
}

}  // namespace testsupport
