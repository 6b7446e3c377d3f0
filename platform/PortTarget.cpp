#include "PortTarget.h"

#include "Paths.h"
#include "PortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::PortTarget {
namespace {

bool stepwiseOnly = false;

constexpr mode_t kNewFileMode = 0644;

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(Paths::normalized(path)).absoluteFilePath());
}

// What a name stands for: its device or file path and, when that path lies
// inside the output folder as written, the folder and the part below it.
struct Target {
    QString path;
    bool port = false;
    QString folder;
    QString below;

    bool inFolder() const { return !below.isEmpty(); }
    // A port's device must be there already; a job's file may be new.
    bool mayCreate() const { return inFolder() && !port; }
};

Target targetOf(const QString& name)
{
    Target target;
    target.port = PortNames::isPortName(name);
    target.path = PortNames::devicePath(name);
    const QString folder = PortNames::outputFolder();
    if (folder.isEmpty() || target.path.trimmed().isEmpty())
        return target;
    const QString root = cleanAbsolute(folder);
    const QString path = cleanAbsolute(target.path);
    if (path.startsWith(root + u'/') && path.size() > root.size() + 1) {
        target.folder = root;
        target.below = path.mid(root.size() + 1);
    }
    return target;
}

// Closes a descriptor without losing the errno of what failed before.
void closeKeepingError(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// One folder at a time from the output folder, none of them a link, and the
// file itself no link either: what openat2 does where the kernel has it.
int openStepwise(int root, const QString& below, int flags)
{
    const QStringList parts = below.split(u'/');
    int folder = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (qsizetype i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        const int next =
            ::openat(folder, QFile::encodeName(parts[i]).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        closeKeepingError(folder);
        folder = next;
    }
    if (folder < 0)
        return -1;
    const int fd = ::openat(folder, QFile::encodeName(parts.last()).constData(), flags | O_NOFOLLOW, kNewFileMode);
    closeKeepingError(folder);
    return fd;
}

// Opens a path below the output folder, resolved beneath the open folder
// with no link followed. -1 with errno on failure (ELOOP: a link on the way;
// the folder itself a link: ELOOP or ENOTDIR).
int openBeneath(const Target& target, const QString& below, int flags)
{
    const int root = ::open(QFile::encodeName(target.folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0)
        return -1;
    int fd = -1;
    if (!stepwiseOnly) {
        open_how how{};
        how.flags = std::uint64_t(flags);
        how.mode = (flags & O_CREAT) ? kNewFileMode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        fd = int(::syscall(SYS_openat2, root, QFile::encodeName(below).constData(), &how, sizeof how));
    }
    if (stepwiseOnly || (fd < 0 && errno == ENOSYS))
        fd = openStepwise(root, below, flags);
    closeKeepingError(root);
    return fd;
}

// Opens the target with the given flags: beneath the output folder when it
// lies there as written, else where its path leads (a device under
// /dev/serial/by-id is a link). A missing file is created only beneath the
// folder, when asked and permitted.
int openTarget(const Target& target, int flags, bool create)
{
    if (target.inFolder())
        return openBeneath(target, target.below, flags | (create && target.mayCreate() ? O_CREAT : 0));
    return ::open(QFile::encodeName(target.path).constData(), flags);
}

QString openError(const Target& target, int number)
{
    if (target.inFolder() && (number == ELOOP || number == ENOTDIR))
        return QStringLiteral("a link inside the port output folder, or the folder itself a link, is not followed");
    return systemError(number);
}

// What was opened is checked, not what the name said: "" when it may be
// written, else the reason.
QString refusalOf(int fd, const Target& target)
{
    struct stat status{};
    if (::fstat(fd, &status) != 0)
        return systemError(errno);
    if (S_ISCHR(status.st_mode))
        return QString();
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("neither a device nor a plain file");
    if (!target.inFolder())
        return QStringLiteral("a plain file outside the port output folder is no port");
    if (status.st_nlink > 1)
        return QStringLiteral("a plain file with another hard link is no port");
    return QString();
}

// A plain file takes every write at its end (O_APPEND), emptied first when
// asked; a device is left as it is. Only what open() already took is
// changed. "" when done, else the reason.
QString writtenAtItsEnd(int fd, bool empty)
{
    struct stat status{};
    if (::fstat(fd, &status) != 0)
        return systemError(errno);
    if (!S_ISREG(status.st_mode))
        return QString();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0 || (empty && ::ftruncate(fd, 0) != 0))
        return systemError(errno);
    return QString();
}

}  // namespace

int open(const QString& name, bool emptyFile, QString* error)
{
    const Target target = targetOf(name);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return -1;
    };
    if (target.path.trimmed().isEmpty())
        return fail(QStringLiteral("no port named"));
    // A serial line without carrier would hold a blocking open forever, and a
    // device that stops reading would hold a blocking write: the descriptor
    // stays non-blocking and writes wait through poll() with a deadline.
    const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = openTarget(target, O_RDWR | flags, true);
    if (fd < 0 && (errno == EACCES || errno == EINVAL))
        fd = openTarget(target, O_WRONLY | flags, true);
    if (fd < 0)
        return fail(openError(target, errno));
    QString refusal = refusalOf(fd, target);
    if (refusal.isEmpty())
        refusal = writtenAtItsEnd(fd, emptyFile && !target.port);
    if (!refusal.isEmpty()) {
        ::close(fd);
        return fail(refusal);
    }
    return fd;
}

bool isPermitted(const QString& name)
{
    const Target target = targetOf(name);
    if (target.path.trimmed().isEmpty())
        return false;
    const int fd = openTarget(target, O_PATH | O_CLOEXEC, false);
    if (fd < 0) {
        // A job's new file is permitted where its folder resolves beneath the
        // output folder.
        if (errno != ENOENT || !target.mayCreate())
            return false;
        const qsizetype slash = target.below.lastIndexOf(u'/');
        const int folder = openBeneath(target, slash < 0 ? QStringLiteral(".") : target.below.left(slash),
                                       O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        ::close(folder);
        return true;
    }
    const bool permitted = refusalOf(fd, target).isEmpty();
    ::close(fd);
    return permitted;
}

void setStepwiseResolveForTests(bool stepwise)
{
    stepwiseOnly = stepwise;
}

}  // namespace platform::PortTarget
