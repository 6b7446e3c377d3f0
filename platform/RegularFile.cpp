#include "RegularFile.h"

#include <QFile>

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

// A write lease is granted only while no other descriptor of the file is
// open anywhere on this machine. Where leases do not exist (network file
// systems) or are not ours to take, nothing can be told and the file counts
// as free.
bool heldOpenElsewhere(int fd)
{
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN || errno == EBUSY;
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

ReadResult read(const QString& path, qint64 maxBytes)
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
    if (heldOpenElsewhere(file.get())) {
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
