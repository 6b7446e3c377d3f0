// The POS folders' locks: the kernel's flock on each folder, and who holds
// one that this service is refused.
#include "PosFolderLocks.h"

#include <Flocks.h>
#include <Paths.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

// " (程序 <pid>: <program>)" for the holder of the folder's lock, as far as
// this machine can tell.
QString holderText(dev_t device, ino_t inode)
{
    qint64 pid = 0;
    for (const platform::FlockHolder& lock : platform::otherProcessesFlocks())
        if (lock.device == device && lock.inode == inode)
            pid = lock.pid;
    if (pid <= 0)
        return QString();
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return QStringLiteral(" (程序 %1%2)").arg(pid).arg(program.isEmpty() ? QString() : QStringLiteral(": ") + program);
}

int openFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

PosFolderLocks::~PosFolderLocks()
{
    releaseAll();
}

bool PosFolderLocks::heldElsewhereByUs(const Held& folder) const
{
    for (const Held& held : held_)
        if (held.device == folder.device && held.inode == folder.inode)
            return true;
    return false;
}

bool PosFolderLocks::hold(const QString& posID, const QString& folder)
{
    if (held_.contains(folder) || said_.value(folder) == Said::NoLocks)
        return true;
    // The folder may be there under another case, as the scan finds it.
    int fd = openFolder(folder);
    if (fd < 0 && errno == ENOENT)
        fd = openFolder(platform::Paths::resolveNoCase(folder));
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;  // gone meanwhile: the scan says so
    }
    Held lock{fd, info.st_dev, info.st_ino};
    if (heldElsewhereByUs(lock)) {
        // Another setting names the same folder: one lock serves both.
        ::close(fd);
        lock.fd = -1;
        held_.insert(folder, lock);
        return true;
    }
    if (platform::flockWithoutWaiting(fd, LOCK_EX)) {
        held_.insert(folder, lock);
        if (said_.take(folder) == Said::HeldByAnother)
            say(posID + QStringLiteral("出單檔資料夾已無其他ZAN_PF轉入, 由本程式接手轉入: ") + folder);
        return true;
    }
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
        if (said_.value(folder) != Said::HeldByAnother)
            say(posID + QStringLiteral("出單檔資料夾已由另一個ZAN_PF轉入中") + holderText(lock.device, lock.inode) +
                QStringLiteral(", 本程式不轉入此資料夾: ") + folder);
        said_.insert(folder, Said::HeldByAnother);
        return false;
    }
    // No lock to be had here: the import goes on as it always did.
    say(posID + QStringLiteral("出單檔資料夾無法鎖定(") + QString::fromLocal8Bit(std::strerror(why)) +
        QStringLiteral("), 無法確認沒有其他ZAN_PF轉入, 仍照常轉入: ") + folder);
    said_.insert(folder, Said::NoLocks);
    return true;
}

void PosFolderLocks::release(const QString& folder)
{
    const auto held = held_.constFind(folder);
    if (held == held_.constEnd())
        return;
    const Held gone = *held;
    held_.erase(held);
    if (gone.fd < 0)
        return;
    // Another setting that names the same folder keeps its lock.
    for (Held& other : held_) {
        if (other.device == gone.device && other.inode == gone.inode) {
            other.fd = gone.fd;
            return;
        }
    }
    ::close(gone.fd);
}

void PosFolderLocks::releaseIfReplaced(const QString& folder, quint64 device, quint64 inode)
{
    const auto held = held_.constFind(folder);
    if (held != held_.constEnd() && (quint64(held->device) != device || quint64(held->inode) != inode))
        release(folder);
}

void PosFolderLocks::releaseAll()
{
    for (const Held& held : std::as_const(held_))
        if (held.fd >= 0)
            ::close(held.fd);
    held_.clear();
    said_.clear();
}

void PosFolderLocks::say(const QString& text) const
{
    log_.gridAndFile(kLogType, text);
    log_.message(text);
}

}  // namespace import_service
