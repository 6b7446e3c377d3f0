#include "SingleInstance.h"

#include "Paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

QString SingleInstance::lockPath(const QString& programName, const QString& folder)
{
    QString name = programName.isEmpty() ? Paths::programName() : programName;
    QString where = folder.isEmpty() ? Paths::programFolder() : folder;
    return Paths::join(where, u'.' + name + QStringLiteral(".lock"));
}

SingleInstance::SingleInstance(const QString& programName, const QString& folder)
{
    path_ = lockPath(programName, folder);
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0);  // stale only when its process is gone
}

bool SingleInstance::acquire()
{
    if (lock_->isLocked())
        return true;
    errno = 0;
    if (lock_->tryLock(0))
        return true;
    errno_ = errno;
    return false;
}

QString SingleInstance::failure() const
{
    if (lock_->error() == QLockFile::NoError || lock_->error() == QLockFile::LockFailedError)
        return QString();
    QString why = QStringLiteral("無法寫入執行鎖定檔:") + path_;
    if (errno_ != 0)
        why += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno_)) + u')';
    return why;
}

bool SingleInstance::held() const
{
    return lock_->isLocked();
}

qint64 SingleInstance::runningCopy(const QString& programName, const QString& folder)
{
    qint64 pid = 0;
    QString host, application;
    if (!QLockFile(lockPath(programName, folder)).getLockInfo(&pid, &host, &application) || pid <= 0)
        return 0;
    // A lock left by a copy that crashed names a process that is gone.
    const bool alive = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    return alive ? pid : 0;
}

}  // namespace platform
