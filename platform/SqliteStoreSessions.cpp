// The store's open sessions, told by the locks on its sessions file (see
// SqliteStoreSessions.h).
#include "SqliteStoreSessions.h"

#include "StoreSideFile.h"

#include <sys/file.h>
#include <unistd.h>

namespace platform {

SqliteStoreSessions::SqliteStoreSessions(const QString& storePath) : storePath_(storePath) {}

SqliteStoreSessions::~SqliteStoreSessions()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);  // and the lock with it
}

QString SqliteStoreSessions::pathFor(const QString& storePath)
{
    return storePath + QStringLiteral("-sessions");
}

bool SqliteStoreSessions::join()
{
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), true, true);
    if (descriptor_ < 0)
        return false;
    // The exclusive lock is had only where no session holds the shared one;
    // taken, it gives way to the shared one at once (nobody else joins
    // meanwhile: joining is asked under the record's lock).
    first_ = StoreSideFile::lock(descriptor_, LOCK_EX, 0);
    if (StoreSideFile::lock(descriptor_, LOCK_SH, 2000))
        return true;
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
}

bool SqliteStoreSessions::lastOne()
{
    // From shared to exclusive on the same descriptor: the kernel lets the
    // shared lock go first, so only the other sessions' locks stand against it.
    return descriptor_ >= 0 && StoreSideFile::lock(descriptor_, LOCK_EX, 0);
}

}  // namespace platform
