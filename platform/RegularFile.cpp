#include "RegularFile.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::RegularFile {
namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// A lease is let go at once; the signal of one broken meanwhile is ignored
// (ignoreLeaseBreaks), the lease is given back anyway.
int takeLease(int fd, int type)
{
    if (::fcntl(fd, F_SETLEASE, type) != 0)
        return errno;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return 0;
}

// A write lease is granted only while no other descriptor of the file is
// open anywhere on this machine. Where leases do not exist (network file
// systems) or are not ours to take, nothing can be told and the file counts
// as free.
bool heldOpenElsewhere(int fd)
{
    const int error = takeLease(fd, F_WRLCK);
    return error == EAGAIN || error == EBUSY;
}

bool sameFile(const QString& path, const struct stat& file)
{
    struct stat target {};
    return ::stat(QFile::encodeName(path).constData(), &target) == 0 && target.st_dev == file.st_dev &&
           target.st_ino == file.st_ino;
}

// The descriptors of every process: whether one of them is the file
// (device and inode) opened for writing, or, for any use, opened at all or
// run as the process's program. Unknown when a process's descriptors cannot
// be read.
enum class Use { Writing, Any };
Writers usersInProc(const struct stat& file, Use use)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool unreadable = false;
    for (const QString& pid : processes) {
        if (!pid.front().isDigit())
            continue;
        const QString fdFolder = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        QDir descriptors(fdFolder);
        if (!descriptors.exists())
            continue;  // ended meanwhile
        const QStringList fds = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        if (fds.isEmpty() && ::access(QFile::encodeName(fdFolder).constData(), R_OK) != 0) {
            unreadable = true;
            continue;
        }
        if (use == Use::Any && sameFile(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"), file))
            return Writers::Some;
        for (const QString& fd : fds) {
            if (!sameFile(fdFolder + u'/' + fd, file))
                continue;
            if (use == Use::Any)
                return Writers::Some;
            QFile info(QStringLiteral("/proc/") + pid + QStringLiteral("/fdinfo/") + fd);
            if (!info.open(QIODevice::ReadOnly)) {
                unreadable = true;
                continue;
            }
            for (const QByteArray& line : info.readAll().split('\n'))
                if (line.startsWith("flags:") && (line.mid(6).trimmed().toUInt(nullptr, 8) & O_ACCMODE) != O_RDONLY)
                    return Writers::Some;
        }
    }
    return unreadable ? Writers::Unknown : Writers::None;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

namespace {

// A read lease is refused while anyone writes the file, a write lease while
// anyone has it open at all (a program that runs included).
Writers holdersOf(const QString& path, Use use)
{
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Writers::Unknown;
    switch (takeLease(file.get(), use == Use::Writing ? F_RDLCK : F_WRLCK)) {
    case 0:
        return Writers::None;
    case EAGAIN:
    case EBUSY:
        return Writers::Some;
    default:
        return usersInProc(info, use);
    }
}

}  // namespace

Writers writersOf(const QString& path)
{
    return holdersOf(path, Use::Writing);
}

Writers usersOf(const QString& path)
{
    return holdersOf(path, Use::Any);
}

void ignoreLeaseBreaks()
{
    std::signal(SIGIO, SIG_IGN);
}

ReadResult read(const QString& path, qint64 maxBytes, OpenElsewhere openElsewhere)
{
    ReadResult result;
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        int number = errno;
        result.error = systemError(number);
        result.outcome = number == ENOENT ? Outcome::Missing : number == ELOOP ? Outcome::NotRegular : Outcome::Failed;
        return result;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        result.error = systemError(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = Outcome::NotRegular;
        return result;
    }
    if (info.st_size > maxBytes) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    if (openElsewhere == OpenElsewhere::InUse && heldOpenElsewhere(file.get())) {
        result.outcome = Outcome::InUse;
        return result;
    }
    // Read to the end, but stop one byte past the limit: a file that grew
    // after the check is still caught.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = systemError(errno);
            return result;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > maxBytes) {
            result.outcome = Outcome::TooLarge;
            return result;
        }
    }
    result.bytes = bytes;
    result.outcome = Outcome::Read;
    return result;
}

}  // namespace platform::RegularFile
