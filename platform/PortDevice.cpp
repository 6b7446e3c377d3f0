/*
 * Holds one descriptor for a port or file and the text of the last failure. Opening is left to
 * PortTarget and writing to DeadlineWrite; what is done here is the termios set-up between the
 * two. Both set-up methods read the line's present state, change a local copy and hand it back in
 * one call, so they need an open descriptor and come before the first write. Closing or reopening
 * ends the earlier descriptor.
 */
#include "PortDevice.h"

#include "DeadlineWrite.h"
#include "PortNames.h"
#include "PortTarget.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// B0 marks a rate outside the table; parseLineSettings refuses it, since as an output speed it
// would hang up the line.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// "9600,n,8,1" into the termios flags of that line. False when a part is
// missing or not one the command knows.
bool parseLineSettings(const QString& settings, termios& tio)
{
    const QStringList parts = settings.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    speed_t speed = speedOf(parts[0].trimmed().toInt(&ok));
    if (!ok || speed == B0 || cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return false;

    // The size is a bit field, not a set of flags: CS7 added to the CS8 that cfmakeraw leaves
    // would still read as CS8, so the old bits go first.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB);
    // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), its absence 0 (space).
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QStringLiteral("e"))
        tio.c_cflag |= PARENB;
    else if (parity == QStringLiteral("o"))
        tio.c_cflag |= PARENB | PARODD;
    else if (parity == QStringLiteral("m"))
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
    else if (parity == QStringLiteral("s"))
        tio.c_cflag |= PARENB | CMSPAR;
    else if (parity != QStringLiteral("n"))
        return false;

    // Text that is no number converts to 0 and ends in the default.
    switch (parts[2].trimmed().toInt()) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
    }

    const QString stop = parts[3].trimmed();
    if (stop == QStringLiteral("2"))
        tio.c_cflag |= CSTOPB;
    else if (stop != QStringLiteral("1"))
        return false;
    return true;
}

}  // namespace

PortDevice::~PortDevice()
{
    close();
}

// Reads errno, so it must directly follow the system call that failed.
bool PortDevice::fail(const QString& what)
{
    error_ = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PortDevice::open(const QString& name, bool truncateFile)
{
    close();
    path_ = PortNames::devicePath(name);
    QString why;
    fd_ = PortTarget::open(name, truncateFile, &why);
    if (fd_ < 0) {
        error_ = path_ + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

bool PortDevice::close()
{
    if (fd_ < 0)
        return true;
    // The number is forgotten even when close reports an error: Linux has released it by then, and
    // a second close could hit a descriptor opened since.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed || fail(path_);
}

bool PortDevice::applyLineSettings(const QString& settings)
{
    termios tio{};
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0)
        return fail(path_);
    // Must precede the parsing, because cfmakeraw itself sets 8 data bits and no parity.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CRTSCTS;
    // cfmakeraw clears only IXON of these three.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (!parseLineSettings(settings, tio)) {
        error_ = QStringLiteral("line settings not understood: ") + settings;
        return false;
    }
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail(path_);
    return true;
}

bool PortDevice::makeRawIfTerminal()
{
    // For anything but a terminal the answer is just whether it is open.
    if (fd_ < 0 || !::isatty(fd_))
        return fd_ >= 0;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return fail(path_);
    const speed_t in = cfgetispeed(&tio), out = cfgetospeed(&tio);
    // This also sets 8 data bits without parity; stop bits and hardware flow control stay as
    // found.
    cfmakeraw(&tio);
    cfsetispeed(&tio, in);
    cfsetospeed(&tio, out);
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail(path_);
    return true;
}

bool PortDevice::write(const QByteArray& bytes, int deadlineMs)
{
    if (fd_ < 0)
        return false;
    QString reason;
    if (DeadlineWrite::writeAll(fd_, bytes, &reason, deadlineMs))
        return true;
    error_ = path_ + QStringLiteral(": ") + reason;
    return false;
}

}  // namespace platform
