#include "SingleInstance.h"

#include "Paths.h"

#include <cerrno>
#include <cstring>

namespace platform {

SingleInstance::SingleInstance(const QString& programName, const QString& folder)
{
    QString name = programName.isEmpty() ? Paths::programName() : programName;
    QString where = folder.isEmpty() ? Paths::programFolder() : folder;
    path_ = Paths::join(where, u'.' + name + QStringLiteral(".lock"));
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

}  // namespace platform
