#include "SingleInstance.h"

#include "Paths.h"

namespace platform {

SingleInstance::SingleInstance(const QString& programName, const QString& folder)
{
    QString name = programName.isEmpty() ? Paths::programName() : programName;
    QString where = folder.isEmpty() ? Paths::programFolder() : folder;
    lock_ = std::make_unique<QLockFile>(Paths::join(where, u'.' + name + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);  // stale only when its process is gone
}

bool SingleInstance::acquire()
{
    return lock_->isLocked() || lock_->tryLock(0);
}

bool SingleInstance::held() const
{
    return lock_->isLocked();
}

}  // namespace platform
